// The settings store's medium in a browser page: one entry of the page's localStorage holds the
// settings document. A write is one setItem, which replaces the entry whole or (storage full,
// storage refused) throws and leaves it as it was: the same promise as the file's atomic rename.
#pragma once

#include "platform/settings/SettingsStore.h"

#include <string>

namespace web {

class LocalStorageMedium final : public platform::SettingsMedium {
  public:
    static constexpr const char* kDefaultKey = "farmhop.settings";

    explicit LocalStorageMedium(std::string key = kDefaultKey) : key_(std::move(key)) {}

    std::string name() const override;
    Read read() override;
    std::optional<std::string> write(std::string_view content) override;
    // Copies the entry to "<key><suffix>" (or "<key><suffix>-N" when that is taken) and removes
    // it; a failed copy leaves the entry where it was.
    Aside setAside(std::string_view suffix) override;

  private:
    std::string key_;
};

}  // namespace web
