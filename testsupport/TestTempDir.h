/*
 * Ties a temporary folder to an object's lifetime: the constructor empties and recreates it, the
 * destructor deletes it. The name holds only the process id and the test name, so one test must
 * not have two objects alive at once.
 */
#ifndef PEPTIDEINDEX_TESTS_TESTTEMPDIR_H
#define PEPTIDEINDEX_TESTS_TESTTEMPDIR_H

// A fresh scratch directory per test, named after the running test, removed afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        // Null outside a running test, so construct the object inside one.
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string strName = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have '/' in their names, which would nest folders.
        std::replace(strName.begin(), strName.end(), '/', '_');
        path = std::filesystem::temp_directory_path() /
               ("pepindex_" + std::to_string(::getpid()) + "_" + strName);
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string Dir() const { return path.string() + "/"; }
};

#endif
