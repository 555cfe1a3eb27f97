// Before the game starts: the serif face shipped beside the page, added to the page's fonts and
// measured as Windows measures a cell (OS/2 win ascent and descent, over the em of head). Without
// it the canvas draws in the browser's own serif face (page.js names it after ours), measured as
// the canvas gives it.
Module.preRun = (Module.preRun || []).concat(function () {
    var FACE_FILE = 'torvak-serif.ttf';
    var FAMILY = 'TORVAK Serif';
    var BROWSER_EM = 1000;
    function table(view, tag) {
        var count = view.getUint16(4);
        for (var i = 0; i < count; ++i) {
            var record = 12 + i * 16;
            var name = String.fromCharCode(view.getUint8(record), view.getUint8(record + 1),
                view.getUint8(record + 2), view.getUint8(record + 3));
            if (name === tag) return view.getUint32(record + 8);
        }
        throw new Error(FACE_FILE + ': no ' + tag + ' table');
    }
    // The game's widest line is this many cells wide in the shipped face (IPA Mincho: 4.5 em, a
    // cell of 2257/2048 em), and laid out for it.
    var GAME_OVER_CELLS = 4.08;
    // A browser's serif wider than that (DejaVu's is 4.9 cells) would run "Game Over" off the
    // picture: it is measured as a face with fewer units to its em, so that in a cell of the
    // height asked its em is smaller and the line as wide as in the shipped face.
    function browserSerif() {
        var context = document.createElement('canvas').getContext('2d');
        context.font = BROWSER_EM + 'px "' + FAMILY + '", serif';
        var measured = context.measureText('Game Over');
        var ascent = Math.round(measured.fontBoundingBoxAscent);
        var descent = Math.round(measured.fontBoundingBoxDescent);
        var cells = measured.width / (ascent + descent);
        return {unitsPerEm: Math.round(BROWSER_EM * Math.min(1, GAME_OVER_CELLS / cells)),
            ascent: ascent, descent: descent};
    }
    addRunDependency('serif');
    fetch(FACE_FILE).then(function (response) {
        if (!response.ok) throw new Error(FACE_FILE + ': ' + response.status);
        return response.arrayBuffer();
    }).then(function (bytes) {
        var view = new DataView(bytes);
        var head = table(view, 'head');
        var os2 = table(view, 'OS/2');
        var metrics = {unitsPerEm: view.getUint16(head + 18), ascent: view.getUint16(os2 + 74),
            descent: view.getUint16(os2 + 76)};
        var face = new FontFace(FAMILY, bytes);
        return face.load().then(function () {
            document.fonts.add(face);
            return metrics;
        });
    }).catch(function (reason) {
        console.log('TORVAK: no serif face (' + reason +
            '); the browser\'s own serif draws the text');
        return browserSerif();
    }).then(function (metrics) {
        Module.serif = metrics;
        removeRunDependency('serif');
    });
});

// Once the game is on screen (not before: on a slow network the worker's copies would share the
// line with the first load), the service worker keeps the page's files for play offline.
Module.pictureShown = function () {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch(function (reason) {
        console.log('TORVAK: no play offline (' + reason + ')');
    });
};

// What went wrong, as the player can act on it: each way the program can fail to start.
function torvakFailure(reason) {
    var text = String(reason);
    if (/LinkError/.test(text)) {
        return 'This page\'s files are from two versions of TORVAK (the browser kept an old one): ' +
            'reload the page, or clear the site\'s data and reload.';
    }
    if (/Content.Security.Policy|unsafe-eval|wasm-eval/i.test(text)) {
        return 'This site\'s Content-Security-Policy does not let the page run WebAssembly: it ' +
            'needs script-src \'self\' \'wasm-unsafe-eval\'.';
    }
    if (/fetching of the wasm|failed to load wasm/.test(text)) {
        return 'TORVAK could not load its program (torvak.wasm): check that the whole folder is ' +
            'on the server, then reload the page.';
    }
    if (/CompileError/.test(text)) {
        return 'TORVAK\'s program (torvak.wasm) is damaged: put the folder on the server again ' +
            'and reload the page.';
    }
    return 'TORVAK stopped: ' + text + '. Reload the page to try again.';
}

Module.onAbort = function (reason) {
    torvakSay(torvakFailure(reason), true);
};

// The program runs until WinMain returns, through every wait it gives the browser; then the page
// keeps its exit status and the last picture, and says how to play again.
Module.noInitialRun = true;
Module.onRuntimeInitialized = function () {
    var status = Module._main(0, 0);
    (Asyncify.currData ? Asyncify.whenDone() : Promise.resolve(status)).then(function (code) {
        Module.exitStatus = code;
        torvakSay('TORVAK has ended. Reload the page to play again.');
    });
};
