#pragma once

// A fresh preference store and default process-wide values for each test.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/data/ref_data.h"
#include "platform/prefs/preference_store.h"

#include <memory>

namespace testsupport {

inline std::shared_ptr<platform::MemoryPreferenceStore> freshPrefs()
{
    auto store = std::make_shared<platform::MemoryPreferenceStore>();
    platform::setPrefs(store);
    app::AppState::resetTenantDefaults();
    app::AppConfig::mode = app::AppMode::real;
    app::RefData::invalidate();
    return store;
}

} // namespace testsupport
