#ifndef PROTEOMICS_SDK_GENELOADERFACTORY_H
#define PROTEOMICS_SDK_GENELOADERFACTORY_H

namespace proteomics_sdk {

// Placeholder factory kept for link compatibility; it hands out nothing.
class CGeneLoaderFactory {
public:
    CGeneLoaderFactory();
    ~CGeneLoaderFactory();
    CGeneLoaderFactory &operator=(const CGeneLoaderFactory &other);
};

} // namespace proteomics_sdk

#endif
