#pragma once

// Each test file defines one QObject test class and registers it with
// QUILLORA_TEST(ClassName); the shared main of its area runs every registered class.

#include <QObject>
#include <functional>

namespace testsupport {

using TestFactory = std::function<QObject*()>;
bool registerTest(const char* name, TestFactory factory);

} // namespace testsupport

#define QUILLORA_TEST(Class)                                                                     \
    namespace {                                                                                  \
    const bool registered_##Class = testsupport::registerTest(#Class, [] { return new Class; }); \
    }
