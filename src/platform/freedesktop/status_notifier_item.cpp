// SPDX-License-Identifier: MIT
// The tray icon as a StatusNotifierItem (org.kde.StatusNotifierItem) with its menu as a DBusMenu
// (com.canonical.dbusmenu), both objects on the program's own session-bus connection. The item says
// ItemIsMenu, so a host opens the menu on a left click too; the menu is flat: a root (id 0) whose
// children are the entries, ids 1 to n in order, never changed but for a check item's state.
#include <gio/gio.h>

#include <utility>

#include "platform/freedesktop/gio_connection.h"
#include "platform/status_notifier.h"

namespace quillomar::platform {
namespace {

// Exports a tray item and its menu over D-Bus and keeps track of whether a desktop draws them.
// Once both objects are registered, the appearance of a watcher leads through registration and a
// question about hosts to set_shown, which tells the program. Calls from a host enter through
// static GDBus callbacks that get the object as their data pointer. Property replies, menu layouts
// and the setters share options_, so a setter changes it first and signals afterwards, and the
// host then reads the new state. Clicks pass through menu_event to the program's pick handler.
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";
constexpr char kWatcher[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
// Used both for the registration and for the question whether a host exists.
constexpr auto kRegisterTimeout = std::chrono::seconds(5);

// GDBus checks incoming calls against this description and answers introspection from it. The
// types here must agree with what item_property returns, and the constructor takes interfaces[0],
// so the interface must stay the first one in the node.
constexpr char kItemXml[] = R"xml(<node><interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/><signal name="NewIcon"/><signal name="NewAttentionIcon"/><signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/><signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface></node>)xml";

// The out arguments fix the shape of the replies in menu_call: GetLayout declares "u" and
// "(ia{sv}av)", so its reply is one tuple "(u(ia{sv}av))". A change here needs the same change in
// the format strings there.
constexpr char kMenuXml[] = R"xml(<node><interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout"><arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
    <arg type="as" name="propertyNames" direction="in"/><arg type="u" name="revision" direction="out"/>
    <arg type="(ia{sv}av)" name="layout" direction="out"/></method>
  <method name="GetGroupProperties"><arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
    <arg type="a(ia{sv})" name="properties" direction="out"/></method>
  <method name="GetProperty"><arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/>
    <arg type="v" name="value" direction="out"/></method>
  <method name="Event"><arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
    <arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
  <method name="EventGroup"><arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/></method>
  <method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
  <method name="AboutToShowGroup"><arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/>
    <arg type="ai" name="idErrors" direction="out"/></method>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/></signal>
  <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
  <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
</interface></node>)xml";

// Builds the icon list that hosts choose a size from. The result is floating, ready to be returned
// to GDBus or placed in a larger value.
GVariant* pixmaps_variant(const std::vector<TrayPixmap>& icon) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const TrayPixmap& pixmap : icon) {
    // A pixmap needs four bytes for each pixel: 16 by 16 must come with exactly 1024. One that
    // does not fit is left out and the others are still sent. The sides are tested for being
    // positive before the casts, and widened before multiplying so that the product is not
    // computed in int.
    if (pixmap.width <= 0 || pixmap.height <= 0 ||
        pixmap.argb.size() != std::size_t(pixmap.width) * std::size_t(pixmap.height) * 4) {
      continue;
    }
    // The bytes are copied into the variant, so the pixmap need not outlive it; "@ay" below then
    // takes over the floating reference.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
  }
  return g_variant_builder_end(&builder);
}

// Whether names (an "as" the host sent, empty for all) asks for name.
bool wanted(GVariant* names, const char* name) {
  if (!names || g_variant_n_children(names) == 0) return true;
  // Only the array is allocated; the strings in it belong to names. That is why g_free is enough
  // and names must stay alive during the loop.
  const gchar** list = g_variant_get_strv(names, nullptr);
  bool found = false;
  for (const gchar** at = list; *at; ++at) found = found || g_strcmp0(*at, name) == 0;
  g_free(list);
  return found;
}

// GDBus and the bus callbacks hold the plain address of this object, so it must stay where it was
// built until its destructor has run. There is no lock around its state: GDBus runs the callbacks
// in the main context that was the thread's default at construction, and the other methods belong
// on that same thread.
class GioStatusNotifierItem : public StatusNotifierItem {
 public:
  GioStatusNotifierItem(std::shared_ptr<Bus> bus, GDBusConnection* connection, StatusNotifierOptions options,
                        StatusNotifierHandlers handlers)
      : bus_(std::move(bus)), connection_(connection), options_(std::move(options)), handlers_(std::move(handlers)) {
    item_node_ = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    menu_node_ = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
    // The third slot is the property setter; it stays null because both descriptions declare their
    // properties as read-only.
    static const GDBusInterfaceVTable item_vtable = {&item_call, &item_property, nullptr, {}};
    static const GDBusInterfaceVTable menu_vtable = {&menu_call, &menu_property, nullptr, {}};
    item_registration_ = g_dbus_connection_register_object(connection_, kItemPath, item_node_->interfaces[0],
                                                           &item_vtable, this, nullptr, nullptr);
    menu_registration_ = g_dbus_connection_register_object(connection_, kMenuPath, menu_node_->interfaces[0],
                                                           &menu_vtable, this, nullptr, nullptr);
    // Comes after both registrations, so that a host which hears of the item through the watcher
    // finds the item and the menu ready to answer.
    watch_ = bus_->watch_name(kWatcher, [this](bool owned) { watcher_changed(owned); });
  }

  ~GioStatusNotifierItem() override {
    // The callbacks behind these handles capture this, so the handles go first, the name watch
    // before the others because watcher_changed can create new ones. The exported objects follow,
    // since they also carry this as their data.
    watch_.reset();
    hosts_.reset();
    registering_.reset();
    asking_.reset();
    // A registration id of 0 means that GDBus did not export the object, so there is nothing to
    // withdraw.
    if (item_registration_) g_dbus_connection_unregister_object(connection_, item_registration_);
    if (menu_registration_) g_dbus_connection_unregister_object(connection_, menu_registration_);
    g_dbus_node_info_unref(item_node_);
    g_dbus_node_info_unref(menu_node_);
  }

  // The signal carries no image: a host reads IconPixmap again when it hears it, so options_ must
  // hold the new icon by then. Unlike the tooltip, the icon is not compared with the old one, and
  // each call sends a signal.
  void set_icon(std::vector<TrayPixmap> icon) override {
    options_.icon = std::move(icon);
    emit_item("NewIcon");
  }

  void set_tooltip(std::string tooltip) override {
    // An unchanged text sends nothing, which spares hosts a needless read.
    if (tooltip == options_.tooltip) return;
    options_.tooltip = std::move(tooltip);
    emit_item("NewToolTip");
  }

  std::string tooltip() const override { return options_.tooltip; }

  // Empty both for an unknown id and for an entry that is no check item, so a caller can tell
  // these from an unchecked one.
  std::optional<bool> checked(const std::string& id) const override {
    for (const TrayMenuEntry& entry : options_.menu) {
      if (entry.id == id && entry.check) return entry.checked;
    }
    return std::nullopt;
  }

  // Sets the state from the program's side, without calling on_pick. True means that a check item
  // with this id exists, even if it already had the state; hosts are told only of a real change.
  bool set_checked(const std::string& id, bool checked) override {
    for (std::size_t index = 0; index < options_.menu.size(); ++index) {
      TrayMenuEntry& entry = options_.menu[index];
      if (entry.id != id || !entry.check) continue;
      if (entry.checked != checked) {
        entry.checked = checked;
        // Menu ids start at 1 because 0 is the root: the entry at index 2 is announced as id 3.
        announce_state(int(index) + 1);
      }
      return true;
    }
    return false;
  }

  bool shown() const override { return shown_; }

 private:
  void set_shown(bool shown) {
    // told_ lets the first answer through even when it equals the initial value: a first
    // set_shown(false) still calls the handler, and a second one does not. The fields are written
    // before the call, so shown() is already right inside the handler.
    const bool changed = shown != shown_ || !told_;
    shown_ = shown;
    told_ = true;
    if (changed && handlers_.on_shown) handlers_.on_shown(shown);
  }

  // Registers with every watcher that appears: one that restarts has forgotten the item.
  void watcher_changed(bool owned) {
    // The handles of the previous watcher are let go and registered_ is cleared before anything
    // else, so the new watcher starts from a blank state. This also covers a watcher that has
    // left, where nothing is left to ask.
    registering_.reset();
    asking_.reset();
    hosts_.reset();
    registered_ = false;
    if (!owned) {
      set_shown(false);
      return;
    }
    // A host that comes or goes later changes whether anything draws the item.
    hosts_ = bus_->subscribe({kWatcher, kWatcherPath, kWatcher, ""}, [this](const Signal& signal) {
      if (signal.member == "StatusNotifierHostRegistered" || signal.member == "StatusNotifierHostUnregistered") {
        ask_for_host();
      }
    });
    // The item is registered by its bus name alone, so hosts look for it at the conventional path,
    // which kItemPath has to match. The subscription above comes first so that a host arriving
    // during the registration is not missed.
    MethodCall call{kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
                    Value::tuple({Value::string(bus_->unique_name())})};
    call.start_service = false;
    registering_ = bus_->call(call, kRegisterTimeout, [this](Reply reply) {
      registered_ = reply.ok();
      if (!registered_) {
        set_shown(false);
        return;
      }
      // Needed even if a host signal has already come: ask_for_host does nothing until registered_
      // is set, so this call catches up on it.
      ask_for_host();
    });
  }

  // A watcher may run without any host (a desktop's watcher service on a panel that draws only
  // XEmbed icons): the item is shown only when the watcher has a host, or cannot say.
  void ask_for_host() {
    if (!registered_) return;
    MethodCall call{kWatcher, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                    Value::tuple({Value::string(kWatcher), Value::string("IsStatusNotifierHostRegistered")})};
    call.start_service = false;
    // Storing the new handle replaces that of an earlier question, so a burst of host signals
    // leaves just the latest one held.
    asking_ = bus_->call(call, kRegisterTimeout, [this](Reply reply) {
      const Value* answer = reply.ok() ? reply.arguments.item(0) : nullptr;
      // Get returns its value inside a variant, hence unboxed(). An error, a reply without
      // arguments and a value that is not a boolean all leave host empty, which counts as shown
      // below.
      const std::optional<bool> host = answer ? answer->unboxed().as_bool() : std::nullopt;
      set_shown(host.value_or(true));
    });
  }

  // The null destination makes this a broadcast, so hosts that subscribed receive it without being
  // known here.
  void emit_item(const char* member) {
    g_dbus_connection_emit_signal(connection_, nullptr, kItemPath, kItemInterface, member, nullptr, nullptr);
  }

  // The properties of menu item id (0 the root), as names asks.
  GVariant* menu_properties(int id, GVariant* names) const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (id == 0) {
      if (wanted(names, "children-display")) g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
      return g_variant_builder_end(&builder);
    }
    // The id must have passed known() and must not be 0, as the root has no entry. Id 1 reads
    // index 0.
    const TrayMenuEntry& entry = options_.menu[std::size_t(id - 1)];
    if (wanted(names, "label")) g_variant_builder_add(&builder, "{sv}", "label", g_variant_new_string(entry.label.c_str()));
    if (wanted(names, "enabled")) g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(entry.enabled));
    if (wanted(names, "visible")) g_variant_builder_add(&builder, "{sv}", "visible", g_variant_new_boolean(TRUE));
    // An entry that is no check item gets neither toggle property, so a host draws no mark beside
    // it.
    if (entry.check) {
      if (wanted(names, "toggle-type")) g_variant_builder_add(&builder, "{sv}", "toggle-type", g_variant_new_string("checkmark"));
      if (wanted(names, "toggle-state")) g_variant_builder_add(&builder, "{sv}", "toggle-state", g_variant_new_int32(entry.checked ? 1 : 0));
    }
    return g_variant_builder_end(&builder);
  }

  // With three entries, 0 to 3 are known, and -1 and 4 are not. The sign is tested before the
  // cast, which would turn a negative id into a huge number.
  bool known(int id) const { return id >= 0 && std::size_t(id) <= options_.menu.size(); }

  // Builds the node for id, calling itself for the entries below the root. A depth of 0 gives the
  // node alone and 1 adds its children. A negative depth sets no limit: -1 is not 0, so the root
  // lists its entries, and the calls for them at -2 end there because only id 0 has children.
  GVariant* layout(int id, int depth, GVariant* names) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (id == 0 && depth != 0) {
      for (std::size_t index = 0; index < options_.menu.size(); ++index) {
        g_variant_builder_add(&children, "v", layout(int(index) + 1, depth - 1, names));
      }
    }
    return g_variant_new("(i@a{sv}av)", id, menu_properties(id, names), &children);
  }

  // Sends the full set of properties for one item, as the null names ask for all of them, and an
  // empty list of removed ones. The entry must already have its new state, since the values are
  // read from options_ here. The layout stays the same, so revision_ does not change.
  void announce_state(int id) {
    GVariantBuilder updated;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
    g_variant_builder_add(&updated, "(i@a{sv})", id, menu_properties(id, nullptr));
    GVariantBuilder removed;
    g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
    g_dbus_connection_emit_signal(connection_, nullptr, kMenuPath, kMenuInterface, "ItemsPropertiesUpdated",
                                  g_variant_new("(a(ia{sv})a(ias))", &updated, &removed), nullptr);
  }

  // A host's event on menu item id: a "clicked" picks it; a check item flips first, as a pick
  // in any menu does.
  bool menu_event(int id, const char* event) {
    if (!known(id)) return false;
    // Other events, such as hovering, are accepted without effect, and so is a click on the root.
    if (id == 0 || g_strcmp0(event, "clicked") != 0) return true;
    TrayMenuEntry& entry = options_.menu[std::size_t(id - 1)];
    // A host may still send a click for a greyed entry; it neither flips the check nor reaches the
    // program.
    if (!entry.enabled) return true;
    if (entry.check) {
      entry.checked = !entry.checked;
      // The flip and its signal come before on_pick, so a handler that calls checked() gets the
      // new state: an unchecked item reads as true there.
      announce_state(id);
    }
    // A copy, so that the handler's argument does not refer into options_.
    const std::string picked = entry.id;
    if (handlers_.on_pick) handlers_.on_pick(picked);
    return true;
  }

  static void item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<GioStatusNotifierItem*>(data);
    // None of the item's methods has an out argument, so one empty reply serves them all. It is
    // sent before the handler runs, and the host does not wait for the program's work.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (g_strcmp0(method, "Activate") == 0 || g_strcmp0(method, "SecondaryActivate") == 0) {
      gint32 x = 0;
      gint32 y = 0;
      g_variant_get(parameters, "(ii)", &x, &y);
      const auto& handler = g_strcmp0(method, "Activate") == 0 ? self->handlers_.on_activate
                                                                 : self->handlers_.on_secondary_activate;
      if (handler) handler(x, y);
    }
    // ContextMenu: the host opens the menu itself, from /MenuBar. Scroll: nothing to do.
  }

  // GDBus asks only for properties declared in kItemXml and takes over the floating value
  // returned. Each value is made on request from options_, so no cached copy has to be kept in
  // step.
  static GVariant* item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError**, gpointer data) {
    auto* self = static_cast<GioStatusNotifierItem*>(data);
    const std::string property = name;
    if (property == "Category") return g_variant_new_string("ApplicationStatus");
    if (property == "Id") return g_variant_new_string(self->options_.id.c_str());
    if (property == "Title") return g_variant_new_string(self->options_.title.c_str());
    if (property == "Status") return g_variant_new_string("Active");
    if (property == "WindowId") return g_variant_new_int32(0);
    if (property == "IconPixmap") return pixmaps_variant(self->options_.icon);
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") return pixmaps_variant({});
    if (property == "ToolTip") {
      // The tooltip text travels in the third of the four fields, the title; the tooltip has no
      // picture of its own.
      return g_variant_new("(s@a(iiay)ss)", "", pixmaps_variant({}), self->options_.tooltip.c_str(), "");
    }
    if (property == "ItemIsMenu") return g_variant_new_boolean(TRUE);
    if (property == "Menu") return g_variant_new_object_path(kMenuPath);
    // The five properties that reach this line are all declared as "s", so a string has the
    // promised type for each.
    return g_variant_new_string("");  // the icon names and the movie: none
  }

  // Serves the host's requests on the menu. Returning a value or an error uses up the invocation,
  // so each path must do exactly one of them. Names that begin with "@" in the formats below give
  // new references, which are dropped at the end of their branch.
  static void menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<GioStatusNotifierItem*>(data);
    const std::string name = method;
    auto unknown = [invocation](int id) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "no menu item %d", id);
    };
    if (name == "GetLayout") {
      gint32 parent = 0;
      gint32 depth = -1;
      GVariant* names = nullptr;
      g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
      if (self->known(parent)) {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u@(ia{sv}av))", self->revision_, self->layout(parent, depth, names)));
      } else {
        unknown(parent);
      }
      g_variant_unref(names);
    } else if (name == "GetGroupProperties") {
      GVariant* ids = nullptr;
      GVariant* names = nullptr;
      g_variant_get(parameters, "(@ai@as)", &ids, &names);
      GVariantBuilder builder;
      g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
      gsize count = 0;
      const gint32* list = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
      for (gsize at = 0; at < count; ++at) {
        // Ids that are not in the menu are passed over without an error: for 1 and 9 in a menu of
        // three entries the answer describes only 1. The list points into ids, which is therefore
        // released after the loop.
        if (self->known(list[at])) g_variant_builder_add(&builder, "(i@a{sv})", list[at], self->menu_properties(list[at], names));
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &builder));
      g_variant_unref(ids);
      g_variant_unref(names);
    } else if (name == "GetProperty") {
      gint32 id = 0;
      const gchar* property = nullptr;
      g_variant_get(parameters, "(i&s)", &id, &property);
      // Builds all properties of the item and picks one, so the value agrees with what GetLayout
      // reports. The lookup takes the value out of its box, and "(v)" puts it in a new one.
      GVariant* all = self->known(id) ? self->menu_properties(id, nullptr) : nullptr;
      GVariant* value = all ? g_variant_lookup_value(all, property, nullptr) : nullptr;
      if (value) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
      } else {
        unknown(id);
      }
      // The dictionary is still floating, as no container took it; sinking it first turns it into
      // a normal reference that can be dropped.
      if (all) g_variant_unref(g_variant_ref_sink(all));
    } else if (name == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
      // Answered first: the pick may take a while, and the host waits for nothing.
      const std::string what = event;
      if (self->known(id)) {
        g_dbus_method_invocation_return_value(invocation, nullptr);
        self->menu_event(id, what.c_str());
      } else {
        unknown(id);
      }
    } else if (name == "EventGroup") {
      GVariantIter* events = nullptr;
      g_variant_get(parameters, "(a(isvu))", &events);
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      std::vector<std::pair<int, std::string>> picks;
      gint32 id = 0;
      const gchar* event = nullptr;
      // The first pass only sorts: for events on 2 and 7 in a menu of three entries, 2 is kept and
      // 7 goes into the error list. The texts are borrowed from the message, so picks stores
      // copies that outlive the iterator.
      while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
        if (self->known(id)) {
          picks.emplace_back(id, event);
        } else {
          g_variant_builder_add(&errors, "i", id);
        }
      }
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
      // Runs after the reply, in the order the host sent the events, so slow handlers do not hold
      // up the answer.
      for (const auto& [picked, what] : picks) self->menu_event(picked, what.c_str());
    } else if (name == "AboutToShow") {
      // No update is needed before showing: check states are announced when they change, and the
      // entries themselves stay the same.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (name == "AboutToShowGroup") {
      GVariantBuilder updates;
      g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                            method);
    }
  }

  // The answers are constants, so the data pointer is not used.
  static GVariant* menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError**, gpointer) {
    const std::string property = name;
    if (property == "Version") return g_variant_new_uint32(3);
    if (property == "TextDirection") return g_variant_new_string("ltr");
    if (property == "Status") return g_variant_new_string("normal");
    return g_variant_new_strv(nullptr, 0);  // IconThemePath
  }

  // Declared first and so destroyed last, after the handles that were obtained from it.
  std::shared_ptr<Bus> bus_;
  // Obtained from bus_ and not unreferenced here; bus_ is held for as long as this pointer is
  // used.
  GDBusConnection* connection_;
  StatusNotifierOptions options_;
  StatusNotifierHandlers handlers_;
  GDBusNodeInfo* item_node_ = nullptr;
  GDBusNodeInfo* menu_node_ = nullptr;
  guint item_registration_ = 0;
  guint menu_registration_ = 0;
  // Reported with each layout. It stays at 1 because entries are not added, removed or reordered
  // after construction.
  std::uint32_t revision_ = 1;
  bool shown_ = false;
  bool told_ = false;
  // True only after the current watcher has accepted the item; until then host signals lead to no
  // question.
  bool registered_ = false;
  NameWatch watch_;
  Subscription hosts_;
  Pending registering_;
  Pending asking_;
};

}  // namespace

std::unique_ptr<StatusNotifierItem> start_status_notifier_item(std::shared_ptr<Bus> bus, StatusNotifierOptions options,
                                                               StatusNotifierHandlers handlers) {
  // The connection is fetched before bus is moved from. Without a bus, or when the bus has no GIO
  // connection to offer, there is no item and the caller gets null; a missing watcher is no such
  // failure and is reported later through on_shown.
  GDBusConnection* connection = bus ? freedesktop::gio_connection(*bus) : nullptr;
  if (!connection) return nullptr;
  return std::make_unique<GioStatusNotifierItem>(std::move(bus), connection, std::move(options), std::move(handlers));
}

}  // namespace quillomar::platform
