#ifndef INDEXPEEK_QUERYERROR_H
#define INDEXPEEK_QUERYERROR_H

#include <stdexcept>

// A query IndexPeek refuses or cannot finish for a reason a person can fix:
// the text names the key and value or the file, and what to do. Shown as it
// is, without a failure trace.
class CQueryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#endif
