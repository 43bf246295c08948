#pragma once
// The tests' precompiled header: the shared one and what most test files use besides. QtTest stays
// out: its headers test a macro that differs per test folder, which no shared image can hold.
#include "pch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
