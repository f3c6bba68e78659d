/*
 * Decides which custom keybinding entry to write, reading and writing no settings itself. Make
 * looks for our entry, then checks the wanted key against the other custom entries and the
 * remaining bindings, and only then picks a new path. A conflict therefore returns with the list
 * of paths unchanged.
 */
#include "core/shortcut/GnomeKeybindingPlan.h"

#include <algorithm>

namespace {

bool sameKey(const std::string& accelerator, const ShortcutKey& key)
{
    // Accelerators are compared parsed, so <Primary>K equals <Control>k. An empty or malformed one
    // matches no key and blocks nothing.
    const auto parsed = ShortcutKey::FromGnomeAccelerator(accelerator);
    return parsed && *parsed == key;
}

} // namespace

GnomeKeybindingPlan GnomeKeybindingPlan::Make(const std::vector<std::string>& paths,
                                              const std::vector<Custom>& customs,
                                              const std::vector<Binding>& others, const std::string& name,
                                              const std::string& command, const ShortcutKey& key)
{
    GnomeKeybindingPlan plan;
    plan.paths = paths;
    const auto listed
        = [&paths](const std::string& path) { return std::ranges::find(paths, path) != paths.end(); };

    // Ours by its command first: the user may have renamed it.
    auto ours = std::ranges::find_if(
        customs, [&](const Custom& custom) { return listed(custom.path) && custom.command == command; });
    if (ours == customs.end()) {
        ours = std::ranges::find_if(
            customs, [&](const Custom& custom) { return listed(custom.path) && custom.name == name; });
    }
    if (ours != customs.end()) {
        plan.path = ours->path;
        plan.existing = true;
    }

    for (const Custom& custom : customs) {
        // Our own entry is passed over, so keeping its present key is no conflict. Entries that
        // are not in the list are ignored.
        if (listed(custom.path) && custom.path != plan.path && sameKey(custom.binding, key)) {
            plan.takenBy = custom.name.empty() ? custom.path : custom.name;
            return plan;
        }
    }
    for (const Binding& other : others) {
        if (sameKey(other.accelerator, key)) {
            plan.takenBy = other.owner;
            return plan;
        }
    }

    if (!plan.existing) {
        // Takes the lowest free number, filling gaps: with custom0 and custom2 listed, the path
        // ends in custom1/. The list is finite, so the search ends.
        for (int n = 0;; ++n) {
            std::string path = std::string(CustomFolder) + "custom" + std::to_string(n) + "/";
            if (!listed(path)) {
                plan.path = std::move(path);
                break;
            }
        }
        plan.paths.push_back(plan.path);
    }
    return plan;
}
