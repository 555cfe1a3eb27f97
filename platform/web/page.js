// The page around the game for the browser host: the canvas and its place, the events kept for
// the host, keys and gamepads held, animation frames, the console, the alert box, the PNG
// download and the serif face's glyphs.
mergeInto(LibraryManager.library, {
    $TORVAK: {
        // Keys whose browser default would scroll, move the focus or open tools.
        // Tab is left to the browser, so the keyboard's focus can leave the page.
        KEPT_FROM_PAGE: ['Space', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown',
                         'Backspace', 'Enter', 'F12', 'PrintScreen'],
        // The touch controls' elements and the keys they hold, as the keyboard would.
        TOUCH_KEYS: {'torvak-left': ['ArrowLeft', 'ArrowLeft'],
                     'torvak-right': ['ArrowRight', 'ArrowRight'], 'torvak-fire': ['Space', ' ']},
        // A finger put on the picture is a tap of Space that the game sees in one frame: it
        // starts a game, and a finger left there holds nothing into it (a longer tap would fire).
        PICTURE_KEY: ['Space', ' '],
        // The picture's Space: pressed and not yet taken by the host, or taken (the next frame
        // shown lets it go), or neither.
        pictureTap: null,
        endPictureTap: function () {
            if (TORVAK.pictureTap !== 'taken') return;
            TORVAK.pictureTap = null;
            TORVAK.releaseTouchKey(TORVAK.PICTURE_KEY);
        },
        EVENT_KEY: 0, EVENT_SHOWN: 1, EVENT_POINTER: 2, EVENT_RESIZED: 3,
        PRESSED: 1 << 8, ALT: 1 << 9, REPEAT: 1 << 10, KIND_SHIFT: 12,
        SERIF: 'TORVAK Serif',

        GAPS_KEPT: 8,
        // Animation frames this far apart (below about 55 a second) are a screen slower than
        // the game; faster ones pace it as they come.
        SLOW_REFRESH: 1000 / 55,

        canvas: null,
        context: null,
        refresh: 1000 / 60,
        lastFrame: -Infinity,
        // The slot of the game's next frame, as the last flip gave it; once taken, none.
        nextSlot: Infinity,
        drawn: false,
        events: [],
        // The keys held, by KeyboardEvent.code, each with the .key it was pressed with.
        held: {},
        listeners: [],
        padsSeen: [],
        debugLine: '',
        image: null,
        glyphCanvas: null,

        // How many fingers hold each key (by code), and the key each finger holds (by touch id).
        touchHeld: {},
        fingers: {},

        listen: function (target, type, handler, options) {
            target.addEventListener(type, handler, options);
            TORVAK.listeners.push([target, type, handler]);
        },
        push: function (kind, bits, code, key) {
            TORVAK.events.push({packed: (kind << TORVAK.KIND_SHIFT) | bits, code: code || '',
                key: key || ''});
            TORVAK.wakeWaiter();
        },
        // The program waiting for the page's next event, if it is.
        waiter: null,
        wakeWaiter: function () {
            var wakeUp = TORVAK.waiter;
            TORVAK.waiter = null;
            if (wakeUp) wakeUp();
        },
        // The host reads the key from its code and key (keys.cpp holds the table).
        onKey: function (event) {
            var pressed = event.type === 'keydown';
            // Released as it was pressed, whatever Shift or the layout did meanwhile.
            var key = pressed ? event.key : TORVAK.held[event.code] || event.key;
            if (TORVAK.KEPT_FROM_PAGE.indexOf(event.code) >= 0) event.preventDefault();
            // F as printed on the key, alone: Ctrl+F and the like stay the browser's.
            if (pressed && !event.repeat && (event.key === 'f' || event.key === 'F') &&
                !event.ctrlKey && !event.altKey && !event.metaKey) {
                TORVAK.toggleFullScreen();
            }
            if (pressed) {
                TORVAK.held[event.code] = key;
            } else {
                delete TORVAK.held[event.code];
            }
            TORVAK.push(TORVAK.EVENT_KEY, (pressed ? TORVAK.PRESSED : 0) |
                (event.altKey ? TORVAK.ALT : 0) | (event.repeat ? TORVAK.REPEAT : 0),
                event.code, key);
        },
        isTouchScreen: function () {
            return navigator.maxTouchPoints > 0 ||
                (window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
        },
        touchKeyAt: function (x, y) {
            for (var element = document.elementFromPoint(x, y); element;
                 element = element.parentElement) {
                var key = TORVAK.TOUCH_KEYS[element.id];
                if (key) return key;
            }
            return null;
        },
        pressTouchKey: function (key) {
            var code = key[0];
            TORVAK.touchHeld[code] = (TORVAK.touchHeld[code] || 0) + 1;
            if (TORVAK.touchHeld[code] === 1) TORVAK.push(TORVAK.EVENT_KEY, TORVAK.PRESSED, code, key[1]);
        },
        releaseTouchKey: function (key) {
            var code = key[0];
            if (--TORVAK.touchHeld[code] > 0) return;
            delete TORVAK.touchHeld[code];
            TORVAK.push(TORVAK.EVENT_KEY, 0, code, key[1]);
        },
        tapPicture: function () {
            if (TORVAK.pictureTap) return;
            TORVAK.pressTouchKey(TORVAK.PICTURE_KEY);
            // A finger on fire holds Space already: the host has it down, nothing to take.
            TORVAK.pictureTap = TORVAK.touchHeld[TORVAK.PICTURE_KEY[0]] > 1 ? 'taken' : 'waiting';
        },
        // Each finger holds the key under it; one sliding from control to control changes key.
        onTouch: function (event) {
            var ending = event.type === 'touchend' || event.type === 'touchcancel';
            Array.prototype.forEach.call(event.changedTouches, function (touch) {
                if (event.type === 'touchstart' &&
                    document.elementFromPoint(touch.clientX, touch.clientY) === TORVAK.canvas) {
                    TORVAK.tapPicture();
                }
                var before = TORVAK.fingers[touch.identifier] || null;
                var now = ending ? null : TORVAK.touchKeyAt(touch.clientX, touch.clientY);
                if (before === now) return;
                if (before) TORVAK.releaseTouchKey(before);
                if (now) TORVAK.pressTouchKey(now);
                if (now) {
                    TORVAK.fingers[touch.identifier] = now;
                } else {
                    delete TORVAK.fingers[touch.identifier];
                }
            });
            // Neither scrolling, zooming nor the mouse events a browser makes of a tap.
            if (event.cancelable) event.preventDefault();
        },
        releaseTouches: function () {
            Object.keys(TORVAK.fingers).forEach(function (finger) {
                TORVAK.releaseTouchKey(TORVAK.fingers[finger]);
            });
            TORVAK.fingers = {};
        },
        // Keys held when the page loses the keyboard are never seen released.
        releaseKeys: function () {
            Object.keys(TORVAK.held).forEach(function (code) {
                TORVAK.push(TORVAK.EVENT_KEY, 0, code, TORVAK.held[code]);
            });
            TORVAK.held = {};
        },
        // Where the browser has no full screen (an iPhone's), F and the double click do nothing.
        toggleFullScreen: function () {
            if (document.fullscreenElement && document.exitFullscreen) {
                document.exitFullscreen();
            } else if (document.documentElement.requestFullscreen) {
                document.documentElement.requestFullscreen().catch(function () {});
            }
        },
        // The screen stays on while the game is in front, where the browser can keep it on; the
        // browser lets the lock go when the page hides, so it is asked for again when shown.
        wakeLock: null,
        keepAwake: function () {
            if (!navigator.wakeLock || document.hidden) return;
            navigator.wakeLock.request('screen').then(function (lock) {
                TORVAK.wakeLock = lock;
            }, function () {});
        },
        // The page's own box, which the canvas never widens (it is placed fixed, inside it);
        // innerWidth would grow with anything wider than a phone's screen.
        viewWidth: function () {
            return Math.round(document.documentElement.clientWidth * window.devicePixelRatio);
        },
        viewHeight: function () {
            return Math.round(document.documentElement.clientHeight * window.devicePixelRatio);
        },
        // A change of pixel ratio alone (a zoom, a move to another screen) fires no resize: a
        // query on the present ratio says when it stops matching, and is asked anew each time.
        watchRatio: function () {
            if (!window.matchMedia) return;
            var query = window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
            var onChange = function () {
                query.removeEventListener('change', onChange);
                TORVAK.push(TORVAK.EVENT_RESIZED, 0);
                if (TORVAK.canvas) TORVAK.watchRatio();
            };
            TORVAK.listen(query, 'change', onChange);
        },
        // A browser places a box in 64ths of a CSS pixel: the device pixel nearest `position`
        // that is one of those, so that the box starts on it exactly, or `position` itself.
        LAYOUT_UNITS: 64,
        EXACT_SEARCH: 32,
        exactPosition: function (position, ratio) {
            for (var offset = 0; offset <= TORVAK.EXACT_SEARCH; ++offset) {
                var candidates = [position - offset, position + offset];
                for (var i = 0; i < candidates.length; ++i) {
                    var units = candidates[i] * TORVAK.LAYOUT_UNITS / ratio;
                    if (candidates[i] >= 0 && Math.abs(units - Math.round(units)) < 1e-6) {
                        return candidates[i];
                    }
                }
            }
            return position;
        },
        // The host's keys, one "name: what it does" line each, and the page's own, on one line;
        // on a touch screen what the controls do. Gone at the player's first key or touch.
        PAGE_KEYS: 'F or a double click: full screen',
        TOUCH_TEXT: 'Tap the picture to start; hold \u25C0 \u25B6 to move and \u25CF to fire.',
        showKeys: function (keys) {
            var line = document.getElementById('keys');
            if (!line) return;
            var rows = keys.split('\n').filter(function (row) {
                return row && row !== 'Keys:';
            });
            rows.push(TORVAK.PAGE_KEYS);
            line.textContent = TORVAK.isTouchScreen() ? TORVAK.TOUCH_TEXT : rows.join(' \u00B7 ');
            line.hidden = false;
            var hide = function () {
                line.hidden = true;
                window.removeEventListener('keydown', hide);
                window.removeEventListener('touchstart', hide);
            };
            window.addEventListener('keydown', hide);
            window.addEventListener('touchstart', hide);
        },
        pads: function () {
            return navigator.getGamepads ? Array.prototype.filter.call(navigator.getGamepads(),
                function (pad) { return pad && pad.mapping === 'standard'; }) : [];
        },
        // The first animation frame at or after `time`, or at once when the last one was. The
        // refresh interval is the middle gap of the last few frames: neither a missed frame nor
        // one that came early moves it, and a screen of 30 or 50 a second shows its own.
        waitForFrame: function (time) {
            // Through handleSleep even at once, which is how Asyncify finishes a rewind here.
            return Asyncify.handleSleep(function (wakeUp) {
                if (TORVAK.lastFrame >= time) {
                    wakeUp(TORVAK.lastFrame);
                    return;
                }
                TORVAK.putPending();
                function onFrame(frameTime) {
                    TORVAK.noteFrame(frameTime);
                    if (frameTime >= time) {
                        wakeUp(frameTime);
                    } else {
                        requestAnimationFrame(onFrame);
                    }
                }
                requestAnimationFrame(onFrame);
            });
        },
        gaps: [],
        noteFrame: function (frameTime) {
            var gap = frameTime - TORVAK.lastFrame;
            if (gap > 0 && gap < Infinity) {
                TORVAK.gaps.push(gap);
                if (TORVAK.gaps.length > TORVAK.GAPS_KEPT) TORVAK.gaps.shift();
                var sorted = TORVAK.gaps.slice().sort(function (a, b) { return a - b; });
                TORVAK.refresh = sorted[sorted.length >> 1];
            }
            TORVAK.lastFrame = frameTime;
        },
        // What the program drew since the canvas last took it: the rectangles of its pixels
        // (`shown`), put on the canvas when the program gives the browser its turn, so that two
        // game frames run in one animation frame put their picture once.
        shown: null,
        pending: [],
        overlap: function (a, b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                b.y < a.y + a.height;
        },
        // Rectangles that overlap become the box around them: no pixel is put twice.
        merged: function (rects) {
            var boxes = [];
            rects.forEach(function (rect) {
                for (var i = 0; i < boxes.length;) {
                    var box = boxes[i];
                    if (!TORVAK.overlap(rect, box)) {
                        ++i;
                        continue;
                    }
                    var left = Math.min(rect.x, box.x);
                    var top = Math.min(rect.y, box.y);
                    rect = {x: left, y: top,
                        width: Math.max(rect.x + rect.width, box.x + box.width) - left,
                        height: Math.max(rect.y + rect.height, box.y + box.height) - top};
                    boxes.splice(i, 1);
                    i = 0;
                }
                boxes.push(rect);
            });
            return boxes;
        },
        putPending: function () {
            if (!TORVAK.pending.length) return;
            var shown = TORVAK.shown;
            var image = TORVAK.image;
            if (!image || image.data.buffer !== HEAPU8.buffer ||
                image.data.byteOffset !== shown.pixels) {
                image = TORVAK.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer,
                    shown.pixels, shown.width * shown.height * 4), shown.width, shown.height);
            }
            TORVAK.merged(TORVAK.pending).forEach(function (rect) {
                TORVAK.context.putImageData(image, 0, 0, rect.x, rect.y, rect.width, rect.height);
            });
            TORVAK.pending = [];
            // For the browser's performance tools: how long the page took to its first picture.
            if (!TORVAK.drawn) {
                TORVAK.drawn = true;
                performance.mark('torvak-first-frame');
                var loading = document.getElementById('status');
                if (loading) loading.hidden = true;
                if (Module.pictureShown) Module.pictureShown();
            }
        },
        crcTable: null,
        crc32: function (bytes) {
            if (!TORVAK.crcTable) {
                TORVAK.crcTable = new Uint32Array(256);
                for (var n = 0; n < 256; ++n) {
                    var c = n;
                    for (var k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
                    TORVAK.crcTable[n] = c >>> 0;
                }
            }
            var crc = 0xFFFFFFFF;
            for (var i = 0; i < bytes.length; ++i) {
                crc = TORVAK.crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
            }
            return (crc ^ 0xFFFFFFFF) >>> 0;
        },
        chunk: function (type, data) {
            var out = new Uint8Array(12 + data.length);
            var view = new DataView(out.buffer);
            view.setUint32(0, data.length);
            for (var i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
            out.set(data, 8);
            view.setUint32(8 + data.length, TORVAK.crc32(out.subarray(4, 8 + data.length)));
            return out;
        },
        // A zlib stream of `bytes` in stored (uncompressed) deflate blocks, where the browser has
        // no CompressionStream: a larger PNG, but a whole one.
        STORED_BLOCK: 65535,
        storedZlib: function (bytes) {
            var blocks = Math.max(1, Math.ceil(bytes.length / TORVAK.STORED_BLOCK));
            var out = new Uint8Array(2 + blocks * 5 + bytes.length + 4);
            out[0] = 0x78;
            out[1] = 0x01;
            var at = 2;
            var a = 1, b = 0;
            for (var i = 0; i < bytes.length; ++i) {
                a = (a + bytes[i]) % 65521;
                b = (b + a) % 65521;
            }
            for (var block = 0; block < blocks; ++block) {
                var start = block * TORVAK.STORED_BLOCK;
                var length = Math.min(TORVAK.STORED_BLOCK, bytes.length - start);
                out[at] = block === blocks - 1 ? 1 : 0;
                out[at + 1] = length & 0xFF;
                out[at + 2] = length >> 8;
                out[at + 3] = ~length & 0xFF;
                out[at + 4] = (~length >> 8) & 0xFF;
                out.set(bytes.subarray(start, start + length), at + 5);
                at += 5 + length;
            }
            new DataView(out.buffer).setUint32(at, ((b << 16) | a) >>> 0);
            return out;
        },
        deflate: function (rows) {
            if (typeof CompressionStream !== 'function') {
                return Promise.resolve(TORVAK.storedZlib(rows).buffer);
            }
            var stream = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
            return new Response(stream).arrayBuffer();
        },
        // An 8-bit indexed PNG of the picture, compressed by the browser's own deflate.
        writePng: function (rows, width, height, colours) {
            var header = new Uint8Array(13);
            var view = new DataView(header.buffer);
            view.setUint32(0, width);
            view.setUint32(4, height);
            header[8] = 8;  // bits per index
            header[9] = 3;  // indexed colour
            return TORVAK.deflate(rows).then(function (deflated) {
                var signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
                return new Blob([signature, TORVAK.chunk('IHDR', header),
                    TORVAK.chunk('PLTE', colours), TORVAK.chunk('IDAT', new Uint8Array(deflated)),
                    TORVAK.chunk('IEND', new Uint8Array(0))], {type: 'image/png'});
            });
        },
    },

    torvak_open__deps: ['$TORVAK'],
    torvak_open: function (title, keys) {
        var canvas = document.getElementById('torvak');
        if (!canvas) return 0;
        document.title = UTF8ToString(title);
        TORVAK.showKeys(UTF8ToString(keys));
        TORVAK.canvas = canvas;
        TORVAK.context = canvas.getContext('2d', {alpha: false});
        TORVAK.listen(window, 'keydown', TORVAK.onKey);
        TORVAK.listen(window, 'keyup', TORVAK.onKey);
        TORVAK.listen(window, 'blur', TORVAK.releaseKeys);
        TORVAK.listen(window, 'blur', TORVAK.releaseTouches);
        if (TORVAK.isTouchScreen()) {
            document.body.classList.add('touch');
            ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
                TORVAK.listen(document, type, TORVAK.onTouch, {passive: false});
            });
        }
        TORVAK.listen(canvas, 'mousedown', function () { canvas.focus(); });
        // Tab lands on the canvas with its key-up: the focus ring shows where Tab put it.
        TORVAK.listen(canvas, 'keyup', function (event) {
            if (event.key === 'Tab') canvas.classList.add('tabbed');
        });
        TORVAK.listen(canvas, 'blur', function () { canvas.classList.remove('tabbed'); });
        TORVAK.listen(canvas, 'dblclick', TORVAK.toggleFullScreen);
        TORVAK.listen(canvas, 'mousemove', function () { TORVAK.push(TORVAK.EVENT_POINTER, 0); });
        TORVAK.listen(window, 'resize', function () { TORVAK.push(TORVAK.EVENT_RESIZED, 0); });
        TORVAK.watchRatio();
        TORVAK.keepAwake();
        TORVAK.listen(document, 'visibilitychange', function () {
            if (document.hidden) TORVAK.releaseTouches();
            if (!document.hidden) TORVAK.keepAwake();
            TORVAK.push(TORVAK.EVENT_SHOWN, document.hidden ? 0 : TORVAK.PRESSED);
        });
        if (document.hidden) TORVAK.push(TORVAK.EVENT_SHOWN, 0);
        return 1;
    },

    torvak_focus__deps: ['$TORVAK'],
    torvak_focus: function () {
        TORVAK.canvas.focus();
    },

    torvak_end__deps: ['$TORVAK'],
    torvak_end: function () {
        TORVAK.putPending();
        TORVAK.listeners.forEach(function (listener) {
            listener[0].removeEventListener(listener[1], listener[2]);
        });
        TORVAK.listeners = [];
        TORVAK.canvas.style.cursor = '';
        if (TORVAK.wakeLock) TORVAK.wakeLock.release();
        TORVAK.wakeLock = null;
        document.body.classList.remove('touch');
    },

    // A paused or hidden game: the program sleeps until the page has an event for it; with a
    // pad connected, which gives none, until the next animation frame at the latest (a hidden
    // page has none, so it sleeps until shown).
    torvak_wait_for_event__deps: ['$TORVAK'],
    torvak_wait_for_event: function () {
        return Asyncify.handleSleep(function (wakeUp) {
            if (TORVAK.events.length) {
                wakeUp();
                return;
            }
            TORVAK.putPending();
            TORVAK.endPictureTap();
            TORVAK.waiter = wakeUp;
            if (TORVAK.pads().length) requestAnimationFrame(TORVAK.wakeWaiter);
        });
    },

    torvak_next_event__deps: ['$TORVAK'],
    torvak_next_event: function (code, key, capacity) {
        if (!TORVAK.events.length) return -1;
        var event = TORVAK.events.shift();
        if (TORVAK.pictureTap === 'waiting' && event.code === TORVAK.PICTURE_KEY[0]) {
            TORVAK.pictureTap = 'taken';
        }
        stringToUTF8(event.code, code, capacity);
        stringToUTF8(event.key, key, capacity);
        return event.packed;
    },

    torvak_view_width__deps: ['$TORVAK'],
    torvak_view_width: function () {
        return TORVAK.viewWidth();
    },

    torvak_view_height__deps: ['$TORVAK'],
    torvak_view_height: function () {
        return TORVAK.viewHeight();
    },

    // In device pixels, so that whole-pixel scales stay whole on screens of any pixel ratio.
    torvak_place_canvas__deps: ['$TORVAK'],
    torvak_place_canvas: function (left, top, width, height, whole) {
        var style = TORVAK.canvas.style;
        var ratio = window.devicePixelRatio;
        style.left = TORVAK.exactPosition(left, ratio) / ratio + 'px';
        style.top = TORVAK.exactPosition(top, ratio) / ratio + 'px';
        style.width = width / ratio + 'px';
        style.height = height / ratio + 'px';
        style.imageRendering = whole ? 'pixelated' : 'auto';
    },

    torvak_pad_count__deps: ['$TORVAK'],
    torvak_pad_count: function () {
        TORVAK.padsSeen = TORVAK.pads();
        return TORVAK.padsSeen.length;
    },

    // Of the pads the last count saw.
    torvak_pad_button_held__deps: ['$TORVAK'],
    torvak_pad_button_held: function (pad, button) {
        var buttons = TORVAK.padsSeen[pad].buttons;
        return button < buttons.length && buttons[button].pressed ? 1 : 0;
    },

    torvak_pad_stick_x__deps: ['$TORVAK'],
    torvak_pad_stick_x: function (pad) {
        var axes = TORVAK.padsSeen[pad].axes;
        return axes.length ? axes[0] : 0;
    },

    torvak_show_pointer__deps: ['$TORVAK'],
    torvak_show_pointer: function (visible) {
        TORVAK.canvas.style.cursor = visible ? '' : 'none';
    },

    torvak_size_canvas__deps: ['$TORVAK'],
    torvak_size_canvas: function (width, height) {
        TORVAK.canvas.width = width;
        TORVAK.canvas.height = height;
        TORVAK.image = null;
        TORVAK.pending = [];
    },

    torvak_show_rect__deps: ['$TORVAK'],
    torvak_show_rect: function (pixels, width, height, x, y, rectWidth, rectHeight) {
        TORVAK.shown = {pixels: pixels, width: width, height: height};
        TORVAK.pending.push({x: x, y: y, width: rectWidth, height: rectHeight});
    },

    // Sleep: the program goes on at the first animation frame at or after `time`, so that what
    // it draws then is in that frame's picture.
    torvak_wait_for_frame_at__deps: ['$TORVAK'],
    torvak_wait_for_frame_at: function (time) {
        // After a flip, the game's next frame runs in the animation frame nearest its slot: in
        // this same one where the screen refreshes slower than 60 a second, so that the game
        // keeps 60 a second whatever the refresh.
        var slot = TORVAK.nextSlot;
        TORVAK.nextSlot = Infinity;
        if (TORVAK.refresh < TORVAK.SLOW_REFRESH) return TORVAK.waitForFrame(time);
        return TORVAK.waitForFrame(Math.min(time, slot - TORVAK.refresh / 2));
    },

    // The flip: the slot's frame is the animation frame nearest the slot's time; the flip goes on
    // at the frame before it (at once when that has come), and the sleep after it at the slot's.
    torvak_wait_for_frame_before__deps: ['$TORVAK'],
    torvak_wait_for_frame_before: function (slot) {
        TORVAK.endPictureTap();
        TORVAK.nextSlot = slot;
        return TORVAK.waitForFrame(slot - TORVAK.refresh * 1.5);
    },

    torvak_write_debug__deps: ['$TORVAK'],
    torvak_write_debug: function (text) {
        var lines = (TORVAK.debugLine + UTF8ToString(text)).split('\n');
        TORVAK.debugLine = lines.pop();
        lines.forEach(function (line) { console.log(line); });
    },

    torvak_alert: function (caption, text) {
        window.alert(UTF8ToString(caption) + '\n\n' + UTF8ToString(text));
    },

    torvak_offer_picture__deps: ['$TORVAK'],
    torvak_offer_picture: function (name, pixels, width, height, pitch, palette) {
        var rows = new Uint8Array((width + 1) * height);
        for (var y = 0; y < height; ++y) {
            rows.set(HEAPU8.subarray(pixels + y * pitch, pixels + y * pitch + width),
                y * (width + 1) + 1);
        }
        var colours = new Uint8Array(256 * 3);
        for (var i = 0; i < 256; ++i) {
            colours.set(HEAPU8.subarray(palette + i * 4, palette + i * 4 + 3), i * 3);
        }
        name = UTF8ToString(name);
        TORVAK.writePng(rows, width, height, colours).then(function (png) {
            var link = document.createElement('a');
            link.href = URL.createObjectURL(png);
            link.download = name;
            link.click();
            setTimeout(function () { URL.revokeObjectURL(link.href); }, 0);
        }, function (reason) {
            console.log('TORVAK: screenshot not saved to ' + name + ': ' + reason);
        });
    },

    // The serif face's measures, read from its file by the page's loader (loader.js).
    torvak_serif_metrics: function (metrics) {
        var serif = Module.serif;
        if (!serif) return 0;
        HEAP32[metrics >> 2] = serif.unitsPerEm;
        HEAP32[(metrics >> 2) + 1] = serif.ascent;
        HEAP32[(metrics >> 2) + 2] = serif.descent;
        return 1;
    },

    // Code page 932 by the browser's own Shift_JIS decoder: the characters into `characters`,
    // and how many; -1 unless every byte decodes.
    torvak_decode_shift_jis: function (bytes, length, characters) {
        var text;
        try {
            text = new TextDecoder('shift_jis', {fatal: true})
                .decode(HEAPU8.subarray(bytes, bytes + length));
        } catch (error) {
            return -1;
        }
        var count = 0;
        for (var character of text) {
            HEAPU32[(characters >> 2) + count] = character.codePointAt(0);
            ++count;
        }
        return count;
    },

    // One character of the serif face at `emPixels`, drawn on a scratch canvas: its coverage,
    // 0-255 a pixel, into `coverage` (box x box bytes), with the pen at (`origin`, `origin`) on
    // the baseline; answers the advance in whole pixels.
    torvak_draw_glyph__deps: ['$TORVAK'],
    torvak_draw_glyph: function (character, emPixels, italic, box, origin, coverage) {
        var text = String.fromCodePoint(character);
        var scratch = TORVAK.glyphCanvas;
        if (!scratch || scratch.width !== box) {
            scratch = TORVAK.glyphCanvas = document.createElement('canvas');
            scratch.width = box;
            scratch.height = box;
        }
        var context = scratch.getContext('2d', {willReadFrequently: true});
        context.clearRect(0, 0, box, box);
        context.font = (italic ? 'italic ' : '') + emPixels + 'px "' + TORVAK.SERIF + '", serif';
        context.fillStyle = '#fff';
        context.fillText(text, origin, origin);
        var drawn = context.getImageData(0, 0, box, box).data;
        for (var i = 0; i < box * box; ++i) HEAPU8[coverage + i] = drawn[i * 4 + 3];
        return Math.round(context.measureText(text).width);
    },
});
