// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "CivilDate.h"
#include "FileIo.h"

namespace {

// Lookup reads values 0 to this as a count of records back from the newest; anything larger is
// taken as a key.
constexpr int kMaxPositionBack = 20000;

// The key is the record's first two bytes as a little-endian number, whatever the host.
std::uint16_t recordKey(const std::uint8_t* record) {
    // Bytes 0x34 then 0x12 give the key 0x1234.
    return static_cast<std::uint16_t>(record[0] | (record[1] << 8));
}

// The cast keeps bytes above 127 from counting as blanks; every control character counts as one.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string trimmed(const std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    // For an all-blank text `first` is the end and `last` the beginning, so the test fails and the
    // result is empty.
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

DayRecord readDayRecord(const std::uint8_t* address) {
    DayRecord record;
    // Copied byte by byte because the packed 52-byte records sit at any offset in the image.
    std::memcpy(&record, address, sizeof record);
    return record;
}

int TBaseDataFile::GetCount() const {
    if (!m_image) return 0;
    const long long header = GetHeaderSize();
    const long long size = GetRecordSize();
    const long long body = static_cast<long long>(m_image->size()) - header;
    if (size <= 0 || body <= 0) return 0;
    // Bytes past the last whole record do not count: a 110-byte image of 52-byte records holds 2
    // records.
    return static_cast<int>(std::min<long long>(body / size, INT_MAX));
}

const std::uint8_t* TBaseDataFile::GetMemory() const {
    return m_image ? reinterpret_cast<const std::uint8_t*>(m_image->data()) : nullptr;
}

const std::uint8_t* TBaseDataFile::GetRecord(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    // Goes through the virtual RecordAddress, so a derived class can map the index elsewhere
    // (TDataFile adds its ring start).
    return RecordAddress(index);
}

const std::uint8_t* TBaseDataFile::RecordAddress(int index) const { return addressOf(index); }

const std::uint8_t* TBaseDataFile::addressOf(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    // Checked again here because RecordAddress overrides reach this without GetRecord's test.
    return GetMemory() + GetHeaderSize() + static_cast<std::size_t>(index) * static_cast<std::size_t>(GetRecordSize());
}

Status TBaseDataFile::LoadFromFile(const std::string& name) {
    // Dropped first, so a failed read leaves no image rather than the previous file's.
    m_image.reset();
    const std::filesystem::path path(name);
    std::error_code error;
    // The error_code overload does not throw; it reports false on an error, so a path that cannot
    // be examined is treated like a missing file.
    if (!std::filesystem::exists(path, error)) return Status::ok();
    std::string bytes;
    const Status status = fileio::readFile(path, bytes);
    if (!status.isOk()) return status;
    m_image = std::move(bytes);
    return Status::ok();
}

Status TBaseDataFile::SaveToFile(const std::string& name) const {
    if (!m_image) return Status::ok();
    return fileio::writeFileAtomically(std::filesystem::path(name), *m_image);
}

int TBaseDataFile::GetHeaderSize() const { return 0; }

TDataFile::TDataFile(const std::string& name) : m_fileName(trimmed(name)) {
    // The load runs in the constructor and its result is kept, since a constructor cannot return
    // it.
    m_loadStatus = LoadFromFile(GetFileName());
}

const std::uint8_t* TDataFile::RecordAddress(int index) const {
    const int count = GetCount();
    if (count == 0) return nullptr;
    // A floored modulo, so a negative position wraps into the image instead of before it.
    long long position = (static_cast<long long>(index) + GetRingStart()) % count;
    // With 10 records, index -3 and ring start 0: -3 % 10 is -3 in C++, plus 10 gives position 7.
    if (position < 0) position += count;
    return addressOf(static_cast<int>(position));
}

namespace {

bool plausible(const DayRecord& r) {
    // Both bounds are day numbers counted from 1899-12-30, the same count as DayRecord::Date.
    constexpr double kFirst = civil::daysFromCivil(1990, 1, 1) - civil::daysFromCivil(1899, 12, 30);
    constexpr double kLast = civil::daysFromCivil(2199, 12, 31) - civil::daysFromCivil(1899, 12, 30);
    const auto price = [](float v) { return std::isfinite(v) && v > 0 && v < 1e7f; };
    const auto amount = [](float v) { return std::isfinite(v) && v >= 0; };
    return std::isfinite(r.Date) && r.Date >= kFirst && r.Date <= kLast && price(r.Open) && price(r.High) &&
           price(r.Low) && price(r.Close) && amount(r.Volume) && amount(r.Amount);
}

}  // namespace

int TDataFile::DropImplausibleRecords() {
    // Only records fully inside the image are examined; addressOf is used so the ring start plays
    // no part.
    std::optional<std::string>& bytes = image();
    if (!bytes) return 0;
    int dropped = 0;
    std::string kept;
    kept.reserve(bytes->size());
    for (int i = 0; i < GetCount(); ++i) {
        const std::uint8_t* record = addressOf(i);
        if (plausible(readDayRecord(record))) kept.append(reinterpret_cast<const char*>(record), sizeof(DayRecord));
        else ++dropped;
    }
    // The image is replaced only when a record was dropped; then any trailing partial record goes
    // too, since only whole records were copied.
    if (dropped > 0) *bytes = std::move(kept);
    return dropped;
}

std::string TDataFile::GetFileName() const { return m_fileName; }

int TDataFile::GetRecordSize() const { return static_cast<int>(sizeof(DayRecord)); }

const std::uint8_t* TDataFile::FindByKey(std::uint16_t key, int lo, int hi) const {
    const int index = SearchIndex(key, lo, hi);
    return index < 0 ? nullptr : GetRecord(index);
}

int TDataFile::GetRingStart() const { return 0; }

std::optional<DayRecord> TDataFile::Lookup(int value) const {
    const std::uint8_t* record = nullptr;
    if (value >= 0 && value <= kMaxPositionBack) {
        // With 100 records, value 0 reads index 99 (the newest) and value 100 gives index -1,
        // which GetRecord refuses, so nothing is found.
        record = GetRecord(GetCount() - value - 1);
    } else if (value >= INT16_MIN && value <= UINT16_MAX) {
        // The cast folds negative keys onto 16 bits, so -1 searches for 65535.
        record = FindByKey(static_cast<std::uint16_t>(value), 0, GetCount() - 1);
    }
    if (!record) return std::nullopt;
    return readDayRecord(record);
}

std::string TDataFile::GetName() const { return m_fileName; }

Status TDataFile::Save() const { return SaveToFile(m_fileName); }

int TDataFile::IndexOfKey(std::uint16_t key) const { return SearchIndex(key, 0, GetCount() - 1); }

int TDataFile::SearchIndex(std::uint16_t key, int lo, int hi) const {
    // A caller's range beyond the records would otherwise make the search read outside them.
    return searchRange(key, std::max(lo, 0), std::min(hi, GetCount() - 1));
}

int TDataFile::searchRange(std::uint16_t key, int lo, int hi) const {
    // An empty range, including a file with no records (hi = -1), finds nothing.
    if (hi < lo) return -1;
    const int mid = lo + (hi - lo) / 2;
    const std::uint16_t found = recordKey(GetRecord(mid));
    if (found == key) return mid;
    if (found > key) return searchRange(key, lo, mid - 1);
    // Recursive binary search; with several equal keys it returns whichever it meets first, not
    // necessarily the lowest index.
    return searchRange(key, mid + 1, hi);
}

void TDataFile::GetCloseArray(TArrayOfSingle& values) const {
    const int count = GetCount();
    values.assign(static_cast<std::size_t>(count), 0.0f);
    for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = readDayRecord(GetRecord(i)).Close;
}

void TDataFile::GetVolumeArray(TArrayOfSingle& values) const {
    const int count = GetCount();
    values.assign(static_cast<std::size_t>(count), 0.0f);
    for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = readDayRecord(GetRecord(i)).Volume;
}

void TDataFile::GetCloseDiffArray(TArrayOfSingle& values) const {
    GetCloseArray(values);
    // Runs from the end so each element subtracts a close not yet changed: closes 10, 11, 10.5
    // become 0, 1, -0.5.
    for (std::size_t i = values.size(); i-- > 1;) values[i] -= values[i - 1];
    if (!values.empty()) values[0] = 0.0f;
}
