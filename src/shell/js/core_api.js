// The shell's page API on __NATIVE__: the page's window, the application, paths,
// logical and physical positions and sizes, and the plug-ins this shell answers as not
// available. Thin wrappers over __NATIVE__.commands.invoke("plugin:<name>|<command>");
// the access table decides every call. Installed after the bridge, before page scripts.
// Each part is made the first time a page reads it: this script runs before every page's
// own, and most pages use few of the parts. What making a part needs is captured here.
(function () {
  'use strict';
  var N = window.__NATIVE__;
  if (!N || !N.commands || N.window) return;
  var invoke = N.commands.invoke;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var apply = Reflect.apply;
  var toUpperCase = String.prototype.toUpperCase;

  function call(plugin, command, args) {
    return invoke('plugin:' + plugin + '|' + command, args || {});
  }
  // A loop calling nothing a page could have replaced.
  function each(list, f) {
    for (var i = 0; i < list.length; i++) f(list[i]);
  }
  // "set_icon_as_template" -> "setIconAsTemplate".
  function camel(name) {
    var out = '';
    for (var i = 0; i < name.length; i++) {
      var c = name[i];
      if (c === '_' && i + 1 < name.length) c = apply(toUpperCase, name[++i], []);
      out += c;
    }
    return out;
  }
  // One method per command, named in camel case, each taking the argument object.
  function commands(plugin, names) {
    var api = {};
    each(names, function (name) {
      api[camel(name)] = function (args) { return call(plugin, name, args); };
    });
    return api;
  }

  function LogicalPosition(x, y) { this.type = 'Logical'; this.x = x; this.y = y; }
  LogicalPosition.prototype.toPhysical = function (scale) { return new PhysicalPosition(this.x * scale, this.y * scale); };
  function PhysicalPosition(x, y) { this.type = 'Physical'; this.x = x; this.y = y; }
  PhysicalPosition.prototype.toLogical = function (scale) { return new LogicalPosition(this.x / scale, this.y / scale); };
  function LogicalSize(width, height) { this.type = 'Logical'; this.width = width; this.height = height; }
  LogicalSize.prototype.toPhysical = function (scale) { return new PhysicalSize(this.width * scale, this.height * scale); };
  function PhysicalSize(width, height) { this.type = 'Physical'; this.width = width; this.height = height; }
  PhysicalSize.prototype.toLogical = function (scale) { return new LogicalSize(this.width / scale, this.height / scale); };

  function position(p) { return new PhysicalPosition(p.x, p.y); }
  function size(s) { return new PhysicalSize(s.width, s.height); }
  // Setters take logical pixels; a physical value is converted with the window's scale.
  function logical(handle, value, convert) {
    if (value && value.type === 'Physical') {
      return handle.scaleFactor().then(function (scale) { return convert(value.toLogical(scale)); });
    }
    return convert(value);
  }

  // A window of the shell. Without a label it is the page's own window.
  function WindowHandle(label) {
    var args = function (extra) {
      var a = extra || {};
      if (label !== null) a.label = label;
      return a;
    };
    var w = this;
    defineProperty(this, 'label', { value: label, enumerable: true });
    function q(command, map) {
      return function () {
        var p = call('window', command, args());
        return map ? p.then(map) : p;
      };
    }
    this.outerPosition = q('outer_position', position);
    this.innerPosition = q('inner_position', position);
    this.outerSize = q('outer_size', size);
    this.innerSize = q('inner_size', size);
    this.cursorPosition = q('cursor_position', position);
    this.scaleFactor = q('scale_factor');
    this.currentMonitor = q('current_monitor');
    this.primaryMonitor = q('primary_monitor');
    this.availableMonitors = q('available_monitors');
    this.monitorFromPoint = function (x, y) { return call('window', 'monitor_from_point', args({ x: x, y: y })); };
    each(['is_always_on_top', 'is_closable', 'is_decorated', 'is_enabled', 'is_focused', 'is_fullscreen',
          'is_maximizable', 'is_maximized', 'is_minimizable', 'is_minimized', 'is_resizable', 'is_visible',
          'theme', 'title'], function (name) { w[camel(name)] = q(name); });
    this.toggleMaximize = q('internal_toggle_maximize');
    each(['center', 'close', 'hide', 'show', 'set_focus'], function (name) { w[camel(name)] = q(name); });
    this.startDragging = q('start_dragging');
    this.startResizeDragging = function (direction) {
      return call('window', 'start_resize_dragging', args({ direction: direction }));
    };
    this.setAlwaysOnTop = function (value) { return call('window', 'set_always_on_top', args({ value: !!value })); };
    this.setDecorations = function (value) { return call('window', 'set_decorations', args({ value: !!value })); };
    this.setResizable = function (value) { return call('window', 'set_resizable', args({ value: !!value })); };
    this.setPosition = function (p) {
      return logical(w, p, function (l) { return call('window', 'set_position', args({ x: l.x, y: l.y })); });
    };
    this.setSize = function (s) {
      return logical(w, s, function (l) {
        return call('window', 'set_size', args({ width: l.width, height: l.height }));
      });
    };
    freeze(this);
  }

  var current = null;

  function pathApi() {
    var path = {
      basename: function (p, ext) { return call('path', 'basename', { path: p, ext: ext === undefined ? null : ext }); },
      dirname: function (p) { return call('path', 'dirname', { path: p }); },
      extname: function (p) { return call('path', 'extname', { path: p }); },
      isAbsolute: function (p) { return call('path', 'is_absolute', { path: p }); },
      normalize: function (p) { return call('path', 'normalize', { path: p }); },
      join: function () { return call('path', 'join', { paths: Array.prototype.slice.call(arguments) }); },
      resolve: function () { return call('path', 'resolve', { paths: Array.prototype.slice.call(arguments) }); },
      resolveDirectory: function (directory, p) {
        return call('path', 'resolve_directory', { directory: directory, path: p === undefined ? null : p });
      }
    };
    // appConfigDir(), homeDir(), ...: the named folders.
    each(['appCache', 'appConfig', 'appData', 'appLocalData', 'appLog', 'audio', 'cache', 'config', 'data',
          'desktop', 'document', 'download', 'font', 'home', 'localData', 'picture', 'public', 'runtime', 'template',
          'temp', 'video'], function (name) {
      path[name + 'Dir'] = function () { return path.resolveDirectory(name); };
    });
    return path;
  }

  var parts = {
    window: function () {
      return freeze({
        current: function () { return current || (current = new WindowHandle(null)); },
        getByLabel: function (label) { return new WindowHandle(String(label)); },
        getAllLabels: function () { return call('window', 'get_all_windows'); },
        LogicalPosition: LogicalPosition,
        PhysicalPosition: PhysicalPosition,
        LogicalSize: LogicalSize,
        PhysicalSize: PhysicalSize
      });
    },
    app: function () {
      return freeze({
        getName: function () { return call('app', 'name'); },
        getVersion: function () { return call('app', 'version'); },
        getIdentifier: function () { return call('app', 'identifier'); },
        getShellVersion: function () { return call('app', 'shell_version'); },
        getBundleType: function () { return call('app', 'bundle_type'); }
      });
    },
    path: function () { return freeze(pathApi()); },
    image: function () { return freeze(commands('image', ['from_bytes', 'from_path', 'new', 'rgba', 'size'])); },
    menu: function () {
      return freeze(commands('menu', ['append', 'create_default', 'get', 'insert', 'is_checked', 'is_enabled',
        'items', 'new', 'popup', 'prepend', 'remove', 'remove_at', 'set_accelerator', 'set_as_app_menu',
        'set_as_window_menu', 'set_checked', 'set_enabled', 'set_icon', 'set_text', 'text']));
    },
    resources: function () { return freeze(commands('resources', ['close'])); },
    tray: function () {
      return freeze(commands('tray', ['get_by_id', 'new', 'remove_by_id', 'set_icon', 'set_icon_as_template',
        'set_menu', 'set_show_menu_on_left_click', 'set_temp_dir_path', 'set_title', 'set_tooltip', 'set_visible']));
    },
    webview: function () {
      return freeze(commands('webview', ['get_all_webviews', 'internal_toggle_devtools', 'webview_position',
        'webview_size']));
    }
  };
  // Read-only members, the same object at every read.
  each(Object.keys(parts), function (key) {
    var make = parts[key];
    var made = null;
    defineProperty(N, key, {
      get: function () { return made || (made = make()); },
      enumerable: true,
      configurable: false
    });
  });
})();
