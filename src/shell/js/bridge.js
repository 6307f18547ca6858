// The page side of the command bridge: __NATIVE__.commands and __NATIVE__.events.
// Installed first in the main frame of every page of the shell's windows, before the
// page's own scripts. The per-run key lives only in this closure; every call carries it.
// Everything the bridge relies on is captured before any page script can replace it.
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.__native_ipc;
  if (!channel || window.__NATIVE__) return;
  var KEY = '{{bridge-key}}';
  // Every call's text starts so; the native side checks the key in place.
  var CALL_START = '{"k":"' + KEY + '","c":';
  var BYTES_ARGS = ',"b":true,"a":';
  var JSON_ARGS = ',"b":false,"a":';
  var post = channel.postMessage;
  var apply = Reflect.apply;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseCtor = Promise;
  var reject = Promise.reject.bind(Promise);
  var then = Promise.prototype.then;
  var isView = ArrayBuffer.isView;
  var ArrayBufferCtor = ArrayBuffer;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var StringCtor = String;
  var TypeErrorCtor = TypeError;
  var slice = String.prototype.slice;
  // Bound once, so that a call allocates no argument lists and never looks up anything a
  // page script could have replaced: postToChannel(text) posts on the channel, and
  // uncurry(method)(self, ...) is the captured method applied to self.
  var bind = Function.prototype.bind;
  var uncurry = function (method) { return apply(bind, Function.prototype.call, [method]); };
  var postToChannel = apply(bind, post, [channel]);
  var thenOf = uncurry(then);
  var getFrom = uncurry(Map.prototype.get);
  var setIn = uncurry(Map.prototype.set);
  var sizeOf = uncurry(Object.getOwnPropertyDescriptor(Map.prototype, 'size').get);
  // The texts of calls without arguments, by command name: most calls are the same few,
  // and a kept text is neither built nor flattened again. Bounded, since any name can be
  // called.
  var bareCalls = new Map();
  var BARE_CALLS_KEPT = 64;

  // The native side answers null, a value's JSON text, or '!' and the error text as a
  // JSON string.
  function unpack(text) {
    if (text === null) return null;
    if (text[0] === '!') throw parse(apply(slice, text, [1]));
    return parse(text);
  }

  function bareCall(command) {
    var name = StringCtor(command);
    var message = getFrom(bareCalls, name);
    if (message === undefined) {
      message = CALL_START + stringify(name) + JSON_ARGS + '{}}';
      if (sizeOf(bareCalls) < BARE_CALLS_KEPT) setIn(bareCalls, name, message);
    }
    return thenOf(postToChannel(message), unpack);
  }

  function invoke(command, args) {
    if (args === undefined) return bareCall(command);
    var bytes = args instanceof ArrayBufferCtor || isView(args);
    var argsText;
    try {
      argsText = bytes ? 'null' : stringify(args);
    } catch (e) {
      return reject(e);
    }
    if (argsText === undefined) return reject(new TypeErrorCtor('the arguments cannot be sent'));
    // Built by concatenation, so that no page code (a toJSON on a prototype) ever sees an
    // object that holds the key.
    var message = CALL_START + stringify(StringCtor(command)) + (bytes ? BYTES_ARGS : JSON_ARGS) +
      argsText + '}';
    return thenOf(postToChannel(message), unpack);
  }

  var listeners = new Map();
  var nextListener = 1;

  function listen(event, handler, options) {
    var id = nextListener++;
    listeners.set(id, handler);
    var target = options && options.target !== undefined ? options.target : null;
    return invoke('plugin:event|listen', { event: event, target: target, handler: id })
      .then(function () {
        return function unlisten() {
          listeners.delete(id);
          return invoke('plugin:event|unlisten', { event: event, eventId: id });
        };
      }, function (error) {
        listeners.delete(id);
        throw error;
      });
  }

  function once(event, handler, options) {
    var unlisten = null;
    return listen(event, function (e) {
      if (unlisten) unlisten();
      handler(e);
    }, options).then(function (u) { unlisten = u; return u; });
  }

  // Called by the shell to hand an event to one listener of this page.
  function deliver(id, event) {
    var handler = listeners.get(id);
    if (typeof handler === 'function') {
      try { handler(event); } catch (e) { setTimeout(function () { throw e; }, 0); }
    }
  }

  var native = {
    commands: freeze({ invoke: invoke }),
    events: freeze({
      listen: listen,
      once: once,
      emit: function (event, payload) { return invoke('plugin:event|emit', { event: event, payload: payload }); },
      emitTo: function (target, event, payload) {
        return invoke('plugin:event|emit_to', { target: target, event: event, payload: payload });
      }
    })
  };
  defineProperty(native, '__deliver', { value: deliver });
  defineProperty(window, '__NATIVE__', { value: native, enumerable: false, configurable: false, writable: false });
})();
