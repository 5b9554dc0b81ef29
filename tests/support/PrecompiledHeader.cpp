// SPDX-License-Identifier: GPL-3.0-or-later
// The unit that compiles the tests' precompiled header (GoogleTest and QtCore's strings),
// which every test program reuses.
