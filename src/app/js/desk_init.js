// The desk window's initialization script: cookie consent, the widget launcher hidden
// inside the desk, and the desk's theme settings kept in step with the theme store.
(function () {
  'use strict';
  try {
    window.localStorage.setItem('brelun_cookie_consent', 'essential');
  } catch (e) { /* storage not available */ }

  try {
    var style = document.createElement('style');
    style.textContent = '#zundrel-helm{display:none!important;}';
    (document.head || document.documentElement).appendChild(style);
  } catch (e) { /* no document yet */ }

  var lastSent = '';

  function read(key, fallback) {
    var value = null;
    try { value = window.localStorage.getItem(key); } catch (e) { value = null; }
    return value ? value : fallback;
  }

  function syncTheme() {
    var bridge = window.__NATIVE__;
    if (!bridge || !bridge.commands) return;
    var text = JSON.stringify({
      shape: read('brelun_button_shape', 'helm'),
      accent: read('brelun_accent_color', '#F07840'),
      theme: read('brelun_theme_preference', 'light')
    });
    if (text === lastSent) return;
    lastSent = text;
    bridge.commands.invoke('save_theme', { themeJson: text });
  }

  window.addEventListener('load', function () { setTimeout(syncTheme, 2000); });
  window.addEventListener('storage', function () { syncTheme(); });
  setInterval(syncTheme, 5000);
})();
