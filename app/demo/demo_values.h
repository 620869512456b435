#pragma once

// Strict number reads for the demo fakes: a missing or null column counts 0, a number
// is read through the shared number rule, and any other kind of value fails the call
// (the demo client then answers with an empty list).

#include "app/utils/values.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace app {

class DemoValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline double demoNum(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return 0.0;
    if (!v.is_number())
        throw DemoValueError("not a number in column " + std::string(column));
    return toNum(v);
}

// Adds a column's value to an integer-or-real sum, keeping whole sums whole.
inline void demoAdd(Json& sum, const Json& v)
{
    if (v.is_null())
        return;
    if (!v.is_number())
        throw DemoValueError("not a number");
    if (sum.is_number_integer() && v.is_number_integer())
        sum = sum.get<std::int64_t>() + v.get<std::int64_t>();
    else
        sum = toNum(sum) + toNum(v);
}

} // namespace app
