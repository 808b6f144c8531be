// SPDX-License-Identifier: MIT
#include "commands/page_resources.h"

#include "commands/page_limits.h"

namespace quillomar::shell {

std::string_view resource_kind_name(const Resource& resource) {
  switch (resource.index()) {
    case 0: return "image";
    case 1: return "menu";
    default: return "tray icon";
  }
}

Result<ResourceId> PageResources::add(const PageKey& owner, Resource resource) {
  if (count(owner) >= limits::kResourcesPerPage) {
    return Error{"a page holds at most " + std::to_string(limits::kResourcesPerPage) +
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
  return std::make_pair(it->second.owner, &it->second.resource);
}

std::optional<Resource> PageResources::take(const PageKey& owner, ResourceId id) {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.owner != owner) return std::nullopt;
  Resource resource = std::move(it->second.resource);
  entries_.erase(it);
  return resource;
}

std::vector<ResourceId> PageResources::owned_by(const PageKey& owner) const {
  std::vector<ResourceId> ids;
  for (const auto& [id, entry] : entries_) {
    if (entry.owner == owner) ids.push_back(id);
  }
  return ids;
}

}  // namespace quillomar::shell
