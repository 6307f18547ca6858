// The opener plug-in's page interface on __NATIVE__.opener: open an address with the
// desktop's default handler, open a path, reveal an item in its folder.
(function () {
  'use strict';
  var N = window.__NATIVE__;
  if (!N || !N.commands || N.opener) return;
  var invoke = N.commands.invoke;
  function opt(v) { return v === undefined ? null : v; }
  Object.defineProperty(N, 'opener', {
    value: Object.freeze({
      openUrl: function (url, openWith) { return invoke('plugin:opener|open_url', { url: String(url), with: opt(openWith) }); },
      openPath: function (path, openWith) { return invoke('plugin:opener|open_path', { path: path, with: opt(openWith) }); },
      revealItemInDir: function (path) {
        return invoke('plugin:opener|reveal_item_in_dir', Array.isArray(path) ? { paths: path } : { path: path });
      }
    }),
    enumerable: true
  });
})();
