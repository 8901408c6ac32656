/*
 * Holds the three JavaScript sources PageRenderer runs: one injected at document creation, one per
 * scroll step, and one for the snapshot. Each script's last value is what runJavaScript hands
 * back.
 */
#include "render/page_scripts.h"

namespace vorrabine {

// The array is defined with only a value, so it is neither writable nor enumerable and the page
// cannot replace it. Relative URLs resolve against baseURI; ones that fail to parse are skipped,
// and the original method still runs with the same this and arguments.
QString RouteRecorderScript()
{
    return QStringLiteral(R"JS(
(function () {
    var routes = [];
    Object.defineProperty(window, '__renderedRoutes', { value: routes });
    ['pushState', 'replaceState'].forEach(function (name) {
        var original = history[name];
        history[name] = function (state, title, url) {
            if (url !== undefined && url !== null) {
                try { routes.push(new URL(url, document.baseURI).href); } catch (e) {}
            }
            return original.apply(this, arguments);
        };
    });
})();
)JS");
}

// Example: with scrollHeight 1800, innerHeight 900 and scrollY 898, 1798 >= 1798 gives true. The
// 2-pixel allowance covers fractional scroll positions.
QString ScrollStepScript()
{
    return QStringLiteral(R"JS(
(function () {
    var end = document.documentElement.scrollHeight;
    var atEnd = window.scrollY + window.innerHeight >= end - 2;
    window.scrollBy(0, window.innerHeight);
    return atEnd;
})();
)JS");
}

// Links are read from the live document before cloning, so href and src are already absolute.
// Scripts with no type, "module", or a type containing javascript or ecmascript are removed, while
// "application/ld+json" stays. Any attribute starting with "on" in any case is removed, and old
// charset declarations are dropped before one UTF-8 meta is put first in head.
QString SnapshotScript()
{
    return QStringLiteral(R"JS(
(function () {
    var links = [];
    document.querySelectorAll('a[href], area[href], link[href]').forEach(function (e) { links.push(e.href); });
    document.querySelectorAll('iframe[src], frame[src]').forEach(function (e) { links.push(e.src); });
    var routes = (window.__renderedRoutes || []).slice();
    routes.push(location.href);

    var root = document.documentElement.cloneNode(true);
    root.querySelectorAll('script').forEach(function (s) {
        var type = (s.getAttribute('type') || '').trim().toLowerCase();
        var data = type !== '' && type !== 'module' && type.indexOf('javascript') < 0 && type.indexOf('ecmascript') < 0;
        if (!data)
            s.remove();
    });
    root.querySelectorAll('link[rel~="modulepreload"], link[as="script"]').forEach(function (l) { l.remove(); });
    root.querySelectorAll('*').forEach(function (e) {
        Array.prototype.slice.call(e.attributes).forEach(function (a) {
            if (a.name.toLowerCase().indexOf('on') === 0)
                e.removeAttribute(a.name);
        });
    });
    root.querySelectorAll('meta[charset], meta[http-equiv]').forEach(function (m) {
        if (m.hasAttribute('charset') || (m.getAttribute('http-equiv') || '').toLowerCase() === 'content-type')
            m.remove();
    });
    var head = root.querySelector('head');
    if (head) {
        var meta = document.createElement('meta');
        meta.setAttribute('charset', 'utf-8');
        head.insertBefore(meta, head.firstChild);
    }
    var doctype = document.doctype ? '<!DOCTYPE ' + document.doctype.name + '>\n' : '';
    return JSON.stringify({ html: doctype + root.outerHTML, links: links, routes: routes });
})();
)JS");
}

} // namespace vorrabine
