// Runs command cases through the page bridge and reports each outcome to the fixture.
(function () {
  'use strict';
  function report(value) {
    return fetch('/report', { method: 'POST', body: JSON.stringify(value) });
  }
  function settle(promise) {
    return promise.then(function (v) { return { ok: true, value: v }; },
                        function (e) { return { ok: false, error: typeof e === 'string' ? e : String(e) }; });
  }
  window.__runCases = function (suite, cases) {
    var out = {};
    var chain = Promise.resolve();
    cases.forEach(function (c) {
      chain = chain.then(function () {
        var p;
        try { p = c[1](); } catch (e) { p = Promise.reject(e); }
        return settle(p).then(function (r) { out[c[0]] = r; });
      });
    });
    return chain.then(function () { return report({ suite: suite, results: out }); });
  };
  window.__report = report;
})();
