// A check of the host's rules as built for Windows, with the system's own UTF-8
// conversion. Prints each failed check and exits non-zero when any failed.

#include "host/core/engine_library.h"
#include "host/core/engine_project.h"
#include "host/core/native_plugins.h"
#include "host/core/utf8_arguments.h"
#include "host/core/window_geometry.h"
#include "host/win32/win32_process_system.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Decides the exit code at the end of main.
int failures = 0;

// A failed check is counted and the run goes on, so one run reports every failure.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::printf("FAIL: %s\n", what);
        ++failures;
    }
}

// Refuses every load but remembers the path it was asked for, so the checks can look at it
// afterwards.
class NoLibrary : public host::LibraryLoader {
public:
    std::u16string ProgramFolder() override { return u"C:\\Quillora"; }
    void* Load(const std::u16string& path) override
    {
        loaded = path;
        return nullptr;
    }
    void* Resolve(void*, const char*) override { return nullptr; }
    std::u16string loaded;
};

} // namespace

int main()
{
    using Split = std::optional<std::vector<std::u16string>>;
    // The program's name is dropped, U+00FC becomes the two bytes C3 BC, and the lone surrogate
    // D800, which has no UTF-8 form, becomes an empty argument instead of vanishing.
    const Split split { { u"C:\\Quillora\\Quillora.exe", u"--x", u"\u00FC", u"\xD800" } };
    const std::vector<std::string> expected { "--x", "\xC3\xBC", "" };
    check(host::EntryArguments(split, host::SystemUtf8Encode) == expected,
        "arguments through the system conversion");
    check(host::EntryArguments(split) == expected, "arguments through our own conversion");
    check(host::EntryArguments(std::nullopt, host::SystemUtf8Encode).empty(), "no split");
    // Each 'a' takes one byte, so the byte count equals the number of units kept.
    const std::u16string longText(40000, u'a');
    check(host::ToUtf8(longText.c_str(), host::SystemUtf8Encode).size() == 32767u, "the 32,767-unit bound");

    struct Case {
        int dpi, x, w, h;
    };
    // Scaling drops the fraction: at 120 DPI the factor is 1.25, so 10 becomes 12 (from 12.5),
    // 1366 becomes 1707 (from 1707.5) and 820 becomes 1025.
    for (const Case c :
        { Case { 96, 10, 1366, 820 }, Case { 120, 12, 1707, 1025 }, Case { 144, 15, 2049, 1230 } }) {
        const host::Rect r = host::ScaledWindowFrame({ 10, 10 }, { 1366, 820 }, c.dpi);
        check(r.left == c.x && r.top == c.x && r.width() == c.w && r.height() == c.h,
            "window frame for the DPI");
    }
    // Without a setting the result holds no value, which differs from a light title bar.
    check(host::TitleBarDark(0u) == true && host::TitleBarDark(1u) == false
            && !host::TitleBarDark(std::nullopt),
        "title-bar theme");

    const host::EngineProject project = host::MakeEngineProject();
    check(project.appLibraryPath == u"data\\app.so" && project.icuDataPath == u"data\\icudtl.dat"
            && project.assetsPath == u"data\\assets" && project.entryPoint.empty(),
        "project paths");
    check(host::kNativePlugins.front().registrationName == "app_links"
            && host::kNativePlugins.back().registrationName == "url_launcher",
        "plug-in order");

    NoLibrary loader;
    host::EngineLibrary engines(loader);
    check(!engines.CreateViewController(1366, 820, project), "no engine without the library");
    // The failed load still shows how the path is joined: the program's folder, a backslash, then
    // the project's relative path.
    check(loader.loaded == u"C:\\Quillora\\data\\app.so", "library from the program's folder");

    // The second text has no placeholder; printf ignores the extra argument.
    std::printf(failures ? "host core check: %d failed\n" : "host core check: all passed\n", failures);
    return failures ? 1 : 0;
}
