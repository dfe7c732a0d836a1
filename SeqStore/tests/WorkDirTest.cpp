/*
 * Checks from a table that NormaliseWorkDir turns backslashes into slashes, drops trailing blanks
 * and tabs, ends the path in a single slash and maps blank input to "./".
 */
#include <gtest/gtest.h>

#include <peptideindex/SeqStore/WorkDir.h>

using ProteinIndex::NormaliseWorkDir;

TEST(WorkDir, Normalises)
{
    struct Case {
        const char *szIn;
        const char *szOut;
    } const aCase[] = {
        {"C:\\idx", "C:/idx/"},
        {"C:\\idx\\  ", "C:/idx/"},
        {"C:/idx/", "C:/idx/"},
        {"/tmp/a b", "/tmp/a b/"},
        {"rel\t ", "rel/"},
        {"", "./"},
        {"   ", "./"},
        {"/", "/"},
    };
    for (const Case &c : aCase)
        EXPECT_EQ(NormaliseWorkDir(c.szIn), c.szOut) << "input [" << c.szIn << "]";
}
