// SPDX-License-Identifier: MIT
// The objects that pages create in the shell, each under a numeric resource id and owned by the
// page that made it. A page reaches only its own: an id of another page, an id already closed and
// a made-up id all look the same to it, "not found". Ids are never used twice.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "commands/menu_model.h"
#include "commands/native_objects.h"

namespace quillomar::commands {

struct ImageResource {
  SharedImage image;  // never empty
};

// handler: the page's handler for the object's events, 0 for none.
struct MenuResource {
  MenuModel menu;
  double handler = 0;
};

struct TrayResource {
  TrayModel tray;
  double handler = 0;
};

using Resource = std::variant<ImageResource, MenuResource, TrayResource>;

// "image", "menu", "tray icon"
std::string_view resource_kind_name(const Resource& resource);

class PageResources {
 public:
  // Adds a resource that owner owns; an Error when the page holds limits::kResourcesPerPage.
  base::Result<ResourceId> add(const PageKey& owner, Resource resource);

  // The resource, when owner owns it; nullptr otherwise.
  Resource* find(const PageKey& owner, ResourceId id);
  // The owner and resource of an id, whoever owns it (for events the desktop reports).
  std::optional<std::pair<PageKey, Resource*>> find_any(ResourceId id);

  // Removes the resource when owner owns it.
  std::optional<Resource> take(const PageKey& owner, ResourceId id);
  // Removes every resource of pages that match, and answers them in id order.
  template <class Match>
  std::vector<std::pair<ResourceId, Resource>> take_all(Match match) {
    std::vector<std::pair<ResourceId, Resource>> taken;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (match(it->second.owner)) {
        taken.emplace_back(it->first, std::move(it->second.resource));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    return taken;
  }

  // The bytes owner's resources hold (see limits::kPageBytes): each image's pixels once however
  // many of them share it, and the items and texts of menus and tray icons. With candidate, as if
  // it were added (or put in place of resource in_place_of).
  std::size_t bytes(const PageKey& owner, const Resource* candidate = nullptr,
                    std::optional<ResourceId> in_place_of = std::nullopt) const;

  // The ids owner owns, in id order.
  std::vector<ResourceId> owned_by(const PageKey& owner) const;
  std::size_t count(const PageKey& owner) const { return owned_by(owner).size(); }

 private:
  struct Entry {
    PageKey owner;
    Resource resource;
  };
  std::map<ResourceId, Entry> entries_;
  ResourceId next_id_ = 1;
};

}  // namespace quillomar::commands
