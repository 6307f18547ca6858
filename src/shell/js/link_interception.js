// Link interception of the opener plug-in: a primary click, not cancelled by the page,
// without Meta or Alt, on a link that opens a new window ("_blank", or Ctrl or Shift
// held) to a web, mail or telephone address, is cancelled and the address handed to the
// desktop's default handler. The access table decides whether this page may; the answer
// is not awaited. Listens on the window in the bubbling phase, so that the page's own
// handlers have had their say.
(function () {
  'use strict';
  var N = window.__NATIVE__;
  if (!N || !N.commands) return;
  var invoke = N.commands.invoke;
  var URLCtor = URL;
  var Anchor = HTMLAnchorElement;
  var protocols = { 'http:': true, 'https:': true, 'mailto:': true, 'tel:': true };

  function firstAnchor(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      if (path[i] instanceof Anchor) return path[i];
    }
    return null;
  }

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var anchor = firstAnchor(event);
    if (!anchor || !anchor.href) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try {
      url = new URLCtor(anchor.href);
    } catch (e) {
      return;
    }
    if (!protocols[url.protocol]) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.toString() }).catch(function () {});
  });
})();
