#pragma once

/* The application's entry for the desktop host. The host never links the application:
 * it loads the library from its data folder and resolves quillora_engine_api, a table
 * of plain C functions, so the host builds with nothing of the application but this
 * header. */

#include <stdint.h>

#ifdef __cplusplus
#include <string>
#include <vector>
#endif

#if defined(_WIN32)
#define QUILLORA_ENGINE_EXPORT __declspec(dllexport)
#else
#define QUILLORA_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#define QUILLORA_ENGINE_API_VERSION 1
#define QUILLORA_ENGINE_API_SYMBOL "quillora_engine_api"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QuilloraEngine QuilloraEngine;
typedef struct QuilloraPluginRegistrar QuilloraPluginRegistrar;
typedef void (*QuilloraFrameCallback)(void* user);

typedef struct QuilloraEngineApi {
    int version; /* QUILLORA_ENGINE_API_VERSION */

    /* Starts the engine with the application's root view sized width x height
     * physical pixels; the arguments (UTF-8) become the application's entry
     * arguments. Null when the engine cannot start. */
    QuilloraEngine* (*create)(int width, int height, const char* const* arguments, int argumentCount);
    /* Ends the view and the engine. */
    void (*destroy)(QuilloraEngine* engine);
    /* The view's window: a native window handle, or the view widget where the host
     * window is itself a widget. Null when there is no view. */
    void* (*viewWindow)(QuilloraEngine* engine);
    /* Runs callback(user) once, after the view's next frame has been drawn. */
    void (*setNextFrameCallback)(QuilloraEngine* engine, QuilloraFrameCallback callback, void* user);
    /* Draws a frame even while the window is hidden. */
    void (*forceRedraw)(QuilloraEngine* engine);
    /* Offers a top-level window message; non-zero (with *result set) when handled. */
    int (*handleTopLevelMessage)(QuilloraEngine* engine, void* window, unsigned message, uintptr_t wparam,
        intptr_t lparam, intptr_t* result);
    void (*reloadSystemFonts)(QuilloraEngine* engine);
    /* The registrar of the plug-in registered under name. */
    QuilloraPluginRegistrar* (*registrarForPlugin)(QuilloraEngine* engine, const char* name);
    /* The registration entry of the plug-in registered under name. */
    void (*registerPlugin)(const char* name, QuilloraPluginRegistrar* registrar);
} QuilloraEngineApi;

typedef const QuilloraEngineApi* (*QuilloraEngineApiEntry)(void);

QUILLORA_ENGINE_EXPORT const QuilloraEngineApi* quillora_engine_api(void);

#ifdef __cplusplus
} /* extern "C" */

namespace app {

/* The arguments the host started the application with (UTF-8, the program's own
 * name not among them); empty until the engine starts. */
const std::vector<std::string>& entryArguments();

} // namespace app
#endif
