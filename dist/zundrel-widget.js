/*
 * Zundrel assistant widget: a round launcher, a chat bar and a response area
 * added to the page that loads this script. One classic script without
 * dependencies; it runs in ordinary pages (browser mode) and inside the
 * desktop shell's widget window (native mode, option `native`).
 *
 * Loading: the outer function runs at once with the global object. It
 * publishes `ZundrelWidget` as the CommonJS export when a module object with
 * `exports` exists, else as the global `ZundrelWidget`; then, when the global
 * `__zundrelConfig` exists, it calls `init` with it (that is how a detached
 * chat window starts its widget).
 *
 * Test access: `ZundrelWidget._internals` holds the script's inner functions
 * by their own names, and `ZundrelWidget._internals.state` holds accessors
 * (get and set) for the page state, e.g. `state.widgetOpen`. Every section
 * registers what it owns with `expose({...})` / `exposeState(name, get, set)`
 * at its end. These names are stable; nothing of the product uses them.
 *
 * Sections, in order: options and constants; page state; colours; drawings;
 * icons; stylesheet; elements; browser-mode layout; native layout; window
 * growth; spin; opening and closing; dragging, grip and detaching; answer
 * rendering; conversation with the assistant service; public object.
 */
(function (root) {
  'use strict';

  var _internals = { state: {} };
  function expose(fns) {
    for (var k in fns) if (Object.prototype.hasOwnProperty.call(fns, k)) _internals[k] = fns[k];
  }
  function exposeState(name, get, set) {
    Object.defineProperty(_internals.state, name, { get: get, set: set, enumerable: true });
  }

  // ---- Options and constants ----

  var POS_KEY = 'zundrel_helm_pos';
  var SIZE = 56;
  var BAR_W = 440;
  var RESP_H = 400;
  var NATIVE_CLOSED_W = 68;
  var NATIVE_CLOSED_H = 68;
  var NATIVE_OPEN_W = 520;
  var NATIVE_OPEN_H = 560;
  var WIDGET_LABEL = 'zundrel_widget';
  var VERSION = '1.0.0';

  var opts = {
    apiUrl: '',
    apiKey: '',
    userId: 'default',
    position: 'bottom-left',
    shape: 'helm',
    accent: '#F07840',
    theme: 'dark',
    features: { fileUpload: true, voiceInput: true, docSearch: true, secretary: false, feedback: true },
    onMessage: undefined,
    onOpen: undefined,
    onClose: undefined,
    native: false
  };

  expose({ POS_KEY: POS_KEY, SIZE: SIZE, BAR_W: BAR_W, RESP_H: RESP_H, VERSION: VERSION });
  exposeState('opts', function () { return opts; });

  // ---- Page state ----

  var widgetOpen = false;
  var chatBarEl = null;
  var _popoutMode = false;
  // Owned by the conversation: whether the history was requested since the
  // widget was built. `destroy` clears it.
  var historyLoaded = false;

  exposeState('widgetOpen', function () { return widgetOpen; }, function (v) { widgetOpen = v; });
  exposeState('chatBarEl', function () { return chatBarEl; });
  exposeState('_popoutMode', function () { return _popoutMode; }, function (v) { _popoutMode = v; });
  exposeState('historyLoaded', function () { return historyLoaded; }, function (v) { historyLoaded = v; });

  function doc() { return root.document; }
  function byId(id) { return root.document.getElementById(id); }
  function nativeBridge() { return root.__NATIVE__; }

  // ---- Answer rendering ----

  function escHtml(s) {
    return String(s == null ? '' : s)
      .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }
  function inlineMarkdown(s) { return escHtml(s); }
  function miniMarkdown(text) { return inlineMarkdown(text); }
  function appendUserMessage(text) { void text; }
  function showLoading() {}
  function updateShimmerText(text) { void text; }
  function showResponse(text) { void text; }
  function trimHistory(inner) { void inner; }

  expose({
    escHtml: escHtml, inlineMarkdown: inlineMarkdown, miniMarkdown: miniMarkdown,
    appendUserMessage: appendUserMessage, showLoading: showLoading,
    updateShimmerText: updateShimmerText, showResponse: showResponse, trimHistory: trimHistory
  });

  // ---- Conversation with the assistant service ----
  // The chat bar (built below) calls: doSend (send button, Enter without
  // Shift), doAttach (zd-attach), doVoice (zd-mic), doDocSearch (zd-doc),
  // doSecretaryCall (zd-call); opening calls loadHistory; the public object
  // exposes send.

  function doSend() {}
  function doAttach() {}
  function doVoice() {}
  function doDocSearch() {}
  function doSecretaryCall() {}
  function loadHistory() {}
  function send(message) { void message; }

  expose({
    doSend: doSend, doAttach: doAttach, doVoice: doVoice, doDocSearch: doDocSearch,
    doSecretaryCall: doSecretaryCall, loadHistory: loadHistory, send: send
  });

  // ---- Public object ----

  var ZundrelWidget = {
    init: function () {},
    send: function (message) { send(message); },
    version: VERSION,
    _internals: _internals
  };

  if (typeof module === 'object' && module && module.exports) {
    module.exports = ZundrelWidget;
  } else {
    root.ZundrelWidget = ZundrelWidget;
  }
  if (root.__zundrelConfig) ZundrelWidget.init(root.__zundrelConfig);
})(typeof globalThis !== 'undefined' ? globalThis : typeof window !== 'undefined' ? window : this);
