// The global-shortcut plug-in's page interface on __NATIVE__.globalShortcut. The access
// table grants pages none of its commands, so each call rejects with the refusal text.
(function () {
  'use strict';
  var N = window.__NATIVE__;
  if (!N || !N.commands || N.globalShortcut) return;
  var invoke = N.commands.invoke;
  function call(command, args) { return invoke('plugin:global-shortcut|' + command, args || {}); }
  function list(shortcuts) { return Array.isArray(shortcuts) ? shortcuts : [shortcuts]; }
  Object.defineProperty(N, 'globalShortcut', {
    value: Object.freeze({
      register: function (shortcuts, handler) {
        return call('register', { shortcuts: list(shortcuts), handler: typeof handler === 'function' ? 0 : null });
      },
      registerAll: function (shortcuts, handler) {
        return call('register_all', { shortcuts: list(shortcuts), handler: typeof handler === 'function' ? 0 : null });
      },
      isRegistered: function (shortcut) { return call('is_registered', { shortcut: shortcut }); },
      unregister: function (shortcuts) { return call('unregister', { shortcuts: list(shortcuts) }); },
      unregisterAll: function () { return call('unregister_all'); }
    }),
    enumerable: true
  });
})();
