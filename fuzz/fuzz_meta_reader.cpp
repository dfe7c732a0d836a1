// The meta reader on a fuzzed meta file, loaded over a valid one: a failed
// load keeps what was loaded, a successful one holds an item per dat file.
#include "FuzzSupport.h"
#include <peptideindex/read/MetaReader.h>

#include <cstring>
#include <stdexcept>

using PeptideIndex::CMetaReader;
using PeptideIndex::_META_HEAD;
using PeptideIndex::_META_ITEM;

namespace {

const char *const VALID_META = "tiny.Trypsin.mono.meta";

bool SameItems(const std::vector<_META_ITEM> &a, const std::vector<_META_ITEM> &b)
{
    // The emptiness test comes first because data() of an empty vector may be null, which memcmp
    // must not be given even for zero bytes.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

bool SameHead(const _META_HEAD &a, const _META_HEAD &b)
{
    // strcmp stops at the terminator, so bytes of cDBName after it do not count as a difference.
    return a.tOffset == b.tOffset && a.tMultiplier == b.tMultiplier && a.tUniquePepSQNum == b.tUniquePepSQNum &&
           a.tIdxNum == b.tIdxNum && std::strcmp(a.cDBName, b.cDBName) == 0 && a.bPep2Pro == b.bPep2Pro;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    const std::string strDir = fuzz::CScratch::Dir();
    fuzz::WriteFile(strDir + "fuzzed.meta", pData, tSize);
    CMetaReader reader;
    // Loaded outside the try blocks, so a std::runtime_error over the fixture ends the run instead
    // of passing for rejected input.
    reader.Load(fuzz::FixtureDir() + "ex/", VALID_META);
    // Head and items are held by value: references into the reader could change with the next Load
    // and would then compare equal to themselves.
    const _META_HEAD stHead = reader.GetMetaHead();
    const std::vector<_META_ITEM> vItems = reader.GetMetaItems();
    try {
        reader.Load(strDir, "fuzzed.meta");
    } catch (const std::runtime_error &) {
        if (fuzz::CheckAnswers() && (!SameHead(reader.GetMetaHead(), stHead) || !SameItems(reader.GetMetaItems(), vItems)))
            fuzz::WrongAnswer("a failed Load changed what was loaded");
        return 0;
    }
    if (fuzz::CheckAnswers() && reader.GetMetaItems().size() != reader.GetMetaHead().tIdxNum)
        fuzz::WrongAnswer("items loaded differ from the head's dat file count");
    // Nothing is compared here; a std::runtime_error from one step skips the rest. The copy is
    // taken before the reader closes its file, then opens the file itself.
    try {
        CMetaReader copy(reader);
        reader._GetMetaHeadSize();
        reader.SetMetaHead();
        reader.SetMetaItems();
        reader.CloseFile();
        copy.OpenFile();
        copy.SetMetaHead();
        copy.SetMetaItems();
    } catch (const std::runtime_error &) {
    }
    return 0;
}
