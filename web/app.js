// The page's script: the options live in the page's address as the command line's names without
// the slash ("seed=37&sectionsize=64&wrap=1"), the program's own code compiled to WebAssembly
// reads them and makes the map, and the script only moves values between the controls, the
// address and that code, and shows the pixels.
'use strict';

(async function () {
  const $ = (id) => document.getElementById(id);
  const status = $('status');
  const zelvo = await createZelvo();

  // Calls fn with the UTF-8 copy of `text` in the module's memory.
  function withText(text, fn) {
    const size = zelvo.lengthBytesUTF8(text) + 1;
    const pointer = zelvo._malloc(size);
    zelvo.stringToUTF8(text, pointer, size);
    try {
      return fn(pointer);
    } finally {
      zelvo._free(pointer);
    }
  }
  const textAt = (pointer) => (pointer ? zelvo.UTF8ToString(pointer) : null);

  // [name, value] pairs as the C++ side reads them: "name=value", one a line.
  const pairsText = (pairs) =>
    pairs.map(([name, value]) => `${name}=${value}`.replace(/[\r\n]/g, ' ')).join('\n');

  // The options the controls set. Any other option in the address (say "raw=1" or "multiple=2")
  // is kept as it is, in the address and in the command line.
  const controlled = new Set(['seed', 'roughness', 'waterlevel', 'width', 'height', 'sectionsize',
    'sea', 'nosea', 'hsea', 'vsea', 'wrap', 'nowrap', 'hwrap', 'vwrap', 'rivers', 'shade',
    'hillshade', 'azimuth', 'multidirectional', 'zfactor', 'erode', 'island']);
  let extras = [];
  let options = null;  // the options of the map drawn last, as the C++ side read them

  const defaults = (() => {
    withText('', (p) => zelvo._zelvo_set_options(p));
    return JSON.parse(textAt(zelvo._zelvo_options_json()));
  })();

  // The built-in colour ramps; a ramp from a file is kept as written (the page has no files).
  for (const name of defaults.ramps) $('ramp').add(new Option(name, name));
  const isBuiltInRamp = (name, value) =>
    name.toLowerCase() === 'ramp' && defaults.ramps.includes(value.toLowerCase());

  // The strength that "erode" alone stands for.
  const defaultStrength = (() => {
    withText('erode=1', (p) => zelvo._zelvo_set_options(p));
    return Number(JSON.parse(textAt(zelvo._zelvo_options_json())).erode);
  })();

  const sizes = $('sectionsize');
  for (let size = 1; size <= 1024; size *= 2) sizes.add(new Option(String(size), String(size)));

  function randomSeed() {
    return crypto.getRandomValues(new Int32Array(1))[0];
  }

  // The controls' values as pairs: the seed always, the rest where they differ from the defaults.
  function pairsFromControls() {
    const pairs = [['seed', $('seed').value.trim()]];
    for (const name of ['roughness', 'waterlevel', 'width', 'height', 'sectionsize']) {
      const value = $(name).value.trim();
      if (value !== '' && Number(value) !== Number(defaults[name])) pairs.push([name, value]);
    }
    if ($('sea').value !== 'sea') pairs.push([$('sea').value, '1']);
    if ($('wrap').value !== 'nowrap') pairs.push([$('wrap').value, '1']);
    // "rivers=1" is the switch, the default area; an area of 1 point cannot be written so.
    if ($('rivers').checked) {
      const area = $('riverarea').value.trim();
      pairs.push(['rivers', area === '' || Number(area) === Number(defaults.riverarea) ? '1' : area]);
    }
    // "erode=1" is the switch, the default strength; a strength of 1 is written "1.0".
    if ($('erode').checked) {
      const strength = $('erodestrength').value.trim();
      pairs.push(['erode', strength === '' || Number(strength) === defaultStrength ? '1'
        : Number(strength) === 1 ? '1.0' : strength]);
    }
    if ($('island').checked) pairs.push(['island', '1']);
    if ($('ramp').value !== '') pairs.push(['ramp', $('ramp').value]);
    for (const name of ['shade', 'hillshade']) if ($(name).checked) pairs.push([name, '1']);
    for (const name of ['azimuth', 'zfactor']) {
      const value = $(name).value.trim();
      if (value !== '' && Number(value) !== Number(defaults[name])) pairs.push([name, value]);
    }
    // After the azimuth: one light's azimuth turns the four lights off, the later one counts.
    if ($('multidirectional').checked) pairs.push(['multidirectional', '1']);
    return pairs.concat(extras);
  }

  // Shows the options the C++ side read in every control but the one being edited.
  function showOptions(o) {
    const set = (id, value) => {
      if (document.activeElement !== $(id)) $(id).value = value;
    };
    set('seed', o.seed);
    for (const name of ['roughness', 'waterlevel']) {
      set(name, o[name]);
      set(`${name}-slider`, o[name]);
    }
    set('width', o.width);
    set('height', o.height);
    set('sectionsize', o.sectionsize);
    set('sea', o.hsea ? (o.vsea ? 'sea' : 'hsea') : o.vsea ? 'vsea' : 'nosea');
    set('wrap', o.hwrap ? (o.vwrap ? 'wrap' : 'hwrap') : o.vwrap ? 'vwrap' : 'nowrap');
    if (document.activeElement !== $('rivers')) $('rivers').checked = o.rivers;
    set('riverarea', o.riverarea);
    $('riverarea').disabled = !o.rivers;
    if (document.activeElement !== $('erode')) $('erode').checked = Number(o.erode) > 0;
    set('erodestrength', Number(o.erode) > 0 ? o.erode : defaultStrength);
    $('erodestrength').disabled = !(Number(o.erode) > 0);
    if (document.activeElement !== $('island')) $('island').checked = o.island;
    for (const name of ['shade', 'hillshade', 'multidirectional']) {
      if (document.activeElement !== $(name)) $(name).checked = o[name];
    }
    set('azimuth', o.azimuth);
    set('azimuth-slider', o.azimuth);
    set('zfactor', o.zfactor);
    $('zfactor').placeholder = o.zfactorof;
  }

  // A button for each picture file a map of these options is written as.
  function showDownloads() {
    const box = $('downloads');
    box.textContent = '';
    for (const kind of JSON.parse(textAt(zelvo._zelvo_kinds_json()))) {
      if (!kind.png) continue;
      const button = document.createElement('button');
      button.type = 'button';
      button.id = `get-${kind.option.slice(1)}`;
      button.textContent = kind.suffix.trim();
      button.title = kind.help;
      button.addEventListener('click', () => downloadPicture(kind));
      box.append(button, ' ');
    }
  }

  // Reads `pairs`, shows them as the address and the command line, and draws their map.
  function apply(pairs) {
    const text = pairsText(pairs);
    $('command-line').textContent = withText(text, (p) => textAt(zelvo._zelvo_command_line(p)));
    const query = new URLSearchParams(pairs).toString();
    try {
      history.replaceState(null, '', `?${query}`);
    } catch (e) {
      // Some browsers keep the address of a file fixed; the map is still drawn.
    }
    const refusal = withText(text, (p) => textAt(zelvo._zelvo_set_options(p)));
    if (refusal !== null) {
      $('pixels-sha256').textContent = '';
      status.textContent = refusal;
      status.className = 'error';
      return;
    }
    options = JSON.parse(textAt(zelvo._zelvo_options_json()));
    showOptions(options);
    showDownloads();
    draw();
  }

  function draw() {
    const [width, height] = options.points;
    const start = performance.now();
    const pixels = zelvo._zelvo_make_map();
    const computed = performance.now() - start;
    if (!pixels) {
      status.textContent = 'Not enough memory for this map.';
      status.className = 'error';
      return;
    }
    const canvas = $('map');
    canvas.width = width;
    canvas.height = height;
    const image = new ImageData(
      new Uint8ClampedArray(zelvo.HEAPU8.subarray(pixels, pixels + width * height * 4)),
      width, height);
    canvas.getContext('2d').putImageData(image, 0, 0);
    $('compute-ms').textContent = computed.toFixed(1);
    $('size').textContent = `${width} x ${height}`;
    $('pixels-sha256').textContent = textAt(zelvo._zelvo_pixels_sha256());
    status.textContent = options.description;
    status.className = '';
  }

  // A change redraws once the events of the same moment are handled.
  let pending = false;
  function changed() {
    if (pending) return;
    pending = true;
    setTimeout(() => {
      pending = false;
      apply(pairsFromControls());
    }, 0);
  }

  for (const name of ['roughness', 'waterlevel', 'azimuth']) {
    $(`${name}-slider`).addEventListener('input', () => {
      $(name).value = $(`${name}-slider`).value;
      changed();
    });
  }
  $('controls').addEventListener('input', changed);
  $('controls').addEventListener('submit', (e) => e.preventDefault());
  $('next').addEventListener('click', () => {
    const seed = Number(options ? options.seed : $('seed').value) | 0;
    $('seed').value = seed === 2147483647 ? -2147483648 : seed + 1;
    changed();
  });
  $('random').addEventListener('click', () => {
    $('seed').value = randomSeed();
    changed();
  });

  $('copy').addEventListener('click', async () => {
    const line = $('command-line').textContent;
    try {
      await navigator.clipboard.writeText(line);
    } catch (e) {
      getSelection().selectAllChildren($('command-line'));
    }
  });

  function download(blob, suffix) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = options.description + suffix;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The browser encodes the picture as a PNG file: the program's pixels, not its bytes.
  function downloadPicture(kind) {
    const pixels = options && withText(kind.option, (p) => zelvo._zelvo_picture(p));
    if (!pixels) return;
    const [width, height] = options.points;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const rgba = new Uint8ClampedArray(zelvo.HEAPU8.subarray(pixels, pixels + width * height * 4));
    canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
    canvas.toBlob((blob) => download(blob, kind.suffix), 'image/png');
  }

  $('get-raw').addEventListener('click', () => {
    const raw = options && zelvo._zelvo_raw();
    if (!raw) return;
    const [width, height] = options.points;
    const bytes = zelvo.HEAPU8.slice(raw, raw + width * height * 2);
    download(new Blob([bytes], { type: 'application/octet-stream' }), ' Heightmap.raw');
  });

  // The address's options, the seed drawn at random when it names none.
  const pairs = [];
  for (const [name, value] of new URLSearchParams(location.search)) {
    if (isBuiltInRamp(name, value)) {
      $('ramp').value = value.toLowerCase();
    } else if (!controlled.has(name.toLowerCase())) {
      extras.push([name, value]);
    }
    pairs.push([name, value]);
  }
  if (!pairs.some(([name]) => name.toLowerCase() === 'seed')) {
    pairs.unshift(['seed', String(randomSeed())]);
  }
  apply(pairs);
})().catch((error) => {
  const status = document.getElementById('status');
  status.textContent = `The page could not start: ${error}`;
  status.className = 'error';
});
