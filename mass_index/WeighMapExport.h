#ifndef PEPTIDEINDEX_WEIGHMAPEXPORT_H
#define PEPTIDEINDEX_WEIGHMAPEXPORT_H

// libWeighMap is built with hidden symbols; what callers use is marked.
#define WEIGHMAP_EXPORT __attribute__((visibility("default")))

#endif
