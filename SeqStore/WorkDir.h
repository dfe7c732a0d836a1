#ifndef SEQSTORE_WORKDIR_H
#define SEQSTORE_WORKDIR_H

#include <string>

namespace ProteinIndex {

// Work directory as every index component spells it: "\" becomes "/",
// trailing blanks are dropped and the result ends in "/". A directory of
// blanks only means the current directory, "./".
std::string NormaliseWorkDir(const std::string &strWorkDir);

} // namespace ProteinIndex

#endif
