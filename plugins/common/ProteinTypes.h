#ifndef PROTEOMICS_SDK_PROTEINTYPES_H
#define PROTEOMICS_SDK_PROTEINTYPES_H

// Kind of protein database file.
enum ProDataBaseType {
    ProDB_Fasta = 0,
    ProDB_Dat = 1,
    ProDB_Reserved = 2, // known to every factory, served by none
};

// Kind of decoy generator.
enum ProMirrorSetType {
    Decoy_Reverse = 0,
    Decoy_Reserved1 = 1, // known to the factory, served by none
    Decoy_Reserved2 = 2, // known to the factory, served by none
    Decoy_Shuffle = 3,
};

#endif
