#ifndef PROTEOMICS_SDK_MERGECUTFACTORY_H
#define PROTEOMICS_SDK_MERGECUTFACTORY_H

namespace proteomics_sdk {

// Placeholder factory kept for link compatibility; it hands out nothing.
class CMergeCutFactory {
public:
    CMergeCutFactory();
    ~CMergeCutFactory();
    CMergeCutFactory &operator=(const CMergeCutFactory &other);
};

} // namespace proteomics_sdk

#endif
