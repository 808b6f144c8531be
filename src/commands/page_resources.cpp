// SPDX-License-Identifier: MIT
#include "commands/page_resources.h"

#include <set>

#include "commands/page_limits.h"

namespace quillomar::commands {

// Stores page-made objects in one map keyed by id, each entry with its owner, and measures how
// much a page holds. find and take compare the owner before they give anything out, while find_any
// skips that check for desktop events. bytes walks the owner's entries with a ByteCount, which
// lets callers test a candidate before they store it.
std::string_view resource_kind_name(const Resource& resource) {
  switch (resource.index()) {
    case 0: return "image";
    case 1: return "menu";
    default: return "tray icon";
  }
}

base::Result<ResourceId> PageResources::add(const PageKey& owner, Resource resource) {
  // Checked before an id is drawn, so a refused add changes nothing.
  if (count(owner) >= limits::kResourcesPerPage) {
    return base::Error{"a page holds at most " + std::to_string(limits::kResourcesPerPage) +
                 " resources; close some with resources.close"};
  }
  ResourceId id = next_id_++;
  entries_.emplace(id, Entry{owner, std::move(resource)});
  return id;
}

Resource* PageResources::find(const PageKey& owner, ResourceId id) {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.owner != owner) return nullptr;
  return &it->second.resource;
}

std::optional<std::pair<PageKey, Resource*>> PageResources::find_any(ResourceId id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  // The owner is a copy, but the pointer leads into the map entry and holds only until that entry
  // is erased.
  return std::make_pair(it->second.owner, &it->second.resource);
}

std::optional<Resource> PageResources::take(const PageKey& owner, ResourceId id) {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.owner != owner) return std::nullopt;
  // Moved out first, because erasing the entry destroys what it still holds.
  Resource resource = std::move(it->second.resource);
  entries_.erase(it);
  return resource;
}

namespace {

// Adds up the bytes of resources, counting each image once.
class ByteCount {
 public:
  void add(const Resource& resource) {
    if (const auto* image = std::get_if<ImageResource>(&resource)) {
      add(image->image);
    } else if (const auto* menu = std::get_if<MenuResource>(&resource)) {
      total_ += sizeof(MenuModel) + menu->menu.window_list_item.size() + menu->menu.help_item.size();
      add(menu->menu.items);
    } else if (const auto* tray = std::get_if<TrayResource>(&resource)) {
      const TrayModel& t = tray->tray;
      total_ += sizeof(TrayModel) + t.id.size() + t.tooltip.size() + t.title.size() +
                t.icon_directory.value_or("").size();
      add(t.icon);
    }
  }
  std::size_t total() const { return total_; }

 private:
  void add(const SharedImage& image) {
    // Images are told apart by address, not by content. A 512 by 512 RGBA image takes 512 * 512 *
    // 4 = 1048576 bytes, and ten menu items that share it add that once. An item without an icon
    // adds nothing.
    if (image && seen_.insert(image.get()).second) total_ += image->pixels.size();
  }
  void add(const std::vector<MenuItemModel>& items) {
    for (const MenuItemModel& item : items) {
      // The struct size counts too, so items with empty texts still use up budget.
      total_ += sizeof(MenuItemModel) + item.id.size() + item.text.size() +
                (item.accelerator ? item.accelerator->key.size() : 0);
      add(item.icon);
      // Recurses into the submenu; an empty list ends it.
      add(item.items);
    }
  }

  std::set<const config::RgbaImage*> seen_;
  std::size_t total_ = 0;
};

}  // namespace

std::size_t PageResources::bytes(const PageKey& owner, const Resource* candidate,
                                 std::optional<ResourceId> in_place_of) const {
  ByteCount count;
  for (const auto& [id, entry] : entries_) {
    // An empty in_place_of equals no id, so nothing is left out then.
    if (entry.owner == owner && id != in_place_of) count.add(entry.resource);
  }
  // Goes through the same count, so an image the page already holds costs nothing more when
  // candidate uses it.
  if (candidate) count.add(*candidate);
  return count.total();
}

std::vector<ResourceId> PageResources::owned_by(const PageKey& owner) const {
  std::vector<ResourceId> ids;
  for (const auto& [id, entry] : entries_) {
    if (entry.owner == owner) ids.push_back(id);
  }
  return ids;
}

}  // namespace quillomar::commands
