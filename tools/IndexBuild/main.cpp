// IndexBuild: builds the peptide index of a FASTA protein database.
#include <peptideindex/tools/IndexBuild/RunIndexBuild.h>

int main(int argc, char **argv) { return RunIndexBuild(argc, argv); }
