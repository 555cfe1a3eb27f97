// The page's own start: says why the game cannot run where that is known before loading, else
// loads the program (torvak.js, whose loader.js says what went wrong after).
function torvakSay(text, failed) {
    var line = document.getElementById('status');
    line.textContent = text;
    line.hidden = false;
    line.classList.toggle('failed', !!failed);
}

(function () {
    // Opened from the disk, a browser lets the page fetch nothing, so the program would never
    // arrive.
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
        torvakSay('This browser cannot run TORVAK: it has no WebAssembly.', true);
    } else if (location.protocol === 'file:') {
        torvakSay('TORVAK must come from a web server: serve this folder from one and open it ' +
            'there.', true);
    } else {
        var program = document.createElement('script');
        program.src = 'torvak.js';
        program.onerror = function () {
            torvakSay('TORVAK could not load its program (torvak.js): check that the whole ' +
                'folder is on the server, then reload the page.', true);
        };
        document.body.appendChild(program);
    }
})();
