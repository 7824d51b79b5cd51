// The page's script: the options live in the page's address as the command line's names without
// the slash ("seed=37&sectionsize=64&wrap=1"), the program's own code compiled to WebAssembly
// reads them and makes the map. The program describes its options (keyword, kind of value,
// range, help): from that description the script builds the controls and turns the address into
// the command line's arguments, and otherwise moves values between the controls, the address
// and that code, and shows the pixels.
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

  // The program's options, one rule a row of its table: {keyword, kind ("switch", "integer",
  // "real", "count", "number", "word", "text" or "form"), low, high, lowExcluded, powerOfTwo,
  // alone (the keyword alone is an option too), words, group, example, help, valueHelp}.
  const rules = new Map();
  const groups = new Map();  // rows that set the same settings, of which the last counts
  for (const rule of JSON.parse(textAt(zelvo._zelvo_options_description()))) {
    rules.set(rule.keyword, rule);
    if (rule.group !== '') {
      if (!groups.has(rule.group)) groups.set(rule.group, []);
      groups.get(rule.group).push(rule);
    }
  }

  // The argument that an address's "name=value" stands for, by the kind of the option named:
  // a switch is "/name" for "name=1" or "name" alone and left out (null) for "name=0"; an option
  // that may stand alone is "/name" for "name" alone; anything else is "/name=value", which the
  // program reads or refuses as it would on its command line.
  function argumentOf(name, value) {
    const rule = rules.get(name.toLowerCase());
    const kind = rule ? rule.kind : '';
    if (kind === 'switch' && value === '0') return null;
    const alone = kind === 'switch' || (rule !== undefined && rule.alone);
    if ((kind === 'switch' && value === '1') || (alone && value === '')) return `/${name}`;
    return `/${name}=${value}`;
  }
  const argumentsOf = (pairs) =>
    pairs.map(([name, value]) => argumentOf(name, value)).filter((a) => a !== null)
      .map((argument) => argument.replace(/[\r\n]/g, ' '));

  // The settings a command line gives, as the C++ side read them.
  function settingsOf(args) {
    withText(args.join('\n'), (p) => zelvo._zelvo_set_options(p));
    return JSON.parse(textAt(zelvo._zelvo_options_json()));
  }
  const defaults = settingsOf([]);
  const defaultStrength = Number(settingsOf(['/erode']).erode);  // what /erode alone stands for

  // The largest section size the page offers: its largest map is one section of 1024.
  const pageSection = 1024;

  // Builds the control of each element with data-option from the option's rule: a select of the
  // group's options, a checkbox for a switch, a checkbox and a number for an option that may
  // stand alone, a select of the powers of 2 in range, or a number input in the option's range.
  const controlled = new Set();  // the options the controls set; any other in the address is kept
  function numberInput(id, rule, box) {
    const input = document.createElement('input');
    input.id = id;
    input.type = 'number';
    if (rule.kind === 'integer' || rule.kind === 'count') {
      input.step = '1';
    } else {
      input.step = box.dataset.step || 'any';
    }
    if (rule.kind !== 'real') {
      input.min = String(rule.low);
      input.max = String(rule.high);
    }
    if (box.dataset.width) input.style.width = box.dataset.width;
    return input;
  }
  for (const box of document.querySelectorAll('[data-option]')) {
    const name = box.dataset.option;
    const rule = rules.get(name);
    let control;
    if (groups.has(name)) {
      control = document.createElement('select');
      for (const row of groups.get(name)) {
        if (row.help === '') continue;  // an other spelling
        control.add(new Option(row.help.replace(/\n/g, ' '), row.keyword));
        controlled.add(row.keyword);
      }
    } else if (rule.kind === 'switch' || rule.alone) {
      control = document.createElement('input');
      control.type = 'checkbox';
      if (rule.alone) {
        const value = numberInput(box.dataset.value, rule, box);
        value.title = rule.valueHelp.replace(/\n/g, ' ') || rule.help.replace(/\n/g, ' ');
        box.append(value);
      }
    } else if (rule.powerOfTwo) {
      control = document.createElement('select');
      for (let size = rule.low; size <= Math.min(rule.high, pageSection); size *= 2) {
        control.add(new Option(String(size), String(size)));
      }
    } else if (rule.kind === 'form' && name === 'ramp') {
      control = document.createElement('select');
      control.add(new Option("the program's own", ''));
      for (const ramp of defaults.ramps) control.add(new Option(ramp, ramp));
    } else if (rule.kind === 'form') {
      control = document.createElement('input');
      control.type = 'text';
      control.placeholder = rule.example;
      control.size = 8;
    } else {
      control = numberInput(name, rule, box);
    }
    control.id = name;
    if (!groups.has(name)) control.title = rule.help.replace(/\n/g, ' ');
    controlled.add(name);
    box.prepend(control, ' ');
    const slider = $(`${name}-slider`);
    if (slider && rule && rule.kind !== 'real') {
      slider.min = String(rule.low);
      slider.max = String(rule.high);
    }
  }
  let extras = [];
  let options = null;  // the options of the map drawn last, as the C++ side read them
  let colourPixels = 0;  // where its colour map's pixels are, until the next map is made

  const isBuiltInRamp = (name, value) =>
    name.toLowerCase() === 'ramp' && defaults.ramps.includes(value.toLowerCase());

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
    // "rivers" alone is the default area, "rivers=N" an area of N points; so for erosion.
    if ($('rivers').checked) {
      const area = $('riverarea').value.trim();
      pairs.push(['rivers', area === '' || Number(area) === Number(defaults.riverarea) ? '' : area]);
    }
    if ($('erode').checked) {
      const strength = $('erodestrength').value.trim();
      pairs.push(['erode', strength === '' || Number(strength) === defaultStrength ? '' : strength]);
    }
    if ($('island').checked) pairs.push(['island', '1']);
    if ($('uplift').checked) pairs.push(['uplift', '1']);
    if ($('ramp').value !== '') pairs.push(['ramp', $('ramp').value]);
    for (const name of ['shade', 'hillshade']) if ($(name).checked) pairs.push([name, '1']);
    for (const name of ['azimuth', 'zfactor']) {
      const value = $(name).value.trim();
      if (value !== '' && Number(value) !== Number(defaults[name])) pairs.push([name, value]);
    }
    // After the azimuth: one light's azimuth turns the four lights off, the later one counts.
    if ($('multidirectional').checked) pairs.push(['multidirectional', '1']);
    for (const name of ['climate', 'biomes', 'splat']) if ($(name).checked) pairs.push([name, '1']);
    const latitude = $('latitude').value.trim();
    if (latitude !== '' && latitude !== defaults.latitude) pairs.push(['latitude', latitude]);
    const wind = $('wind').value.trim();
    if (wind !== '' && Number(wind) !== Number(defaults.wind)) pairs.push(['wind', wind]);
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
    if (document.activeElement !== $('uplift')) $('uplift').checked = o.uplift;
    for (const name of ['shade', 'hillshade', 'multidirectional']) {
      if (document.activeElement !== $(name)) $(name).checked = o[name];
    }
    set('azimuth', o.azimuth);
    set('azimuth-slider', o.azimuth);
    set('zfactor', o.zfactor);
    $('zfactor').placeholder = o.zfactorof;
    for (const name of ['climate', 'biomes', 'splat']) {
      if (document.activeElement !== $(name)) $(name).checked = o[name];
    }
    set('latitude', o.latitude);
    set('wind', o.wind);
    set('wind-slider', o.wind);
  }

  // The pictures the map can be viewed as, besides its colour map: its climate's files. A
  // splat map is shown with its four layers blended (rock grey, grass green, sand yellow, snow
  // white), as its weights do not show as colours.
  const viewable = ['/climate', '/biomes', '/splat'];
  function showViews(kinds) {
    const view = $('view-as');
    const chosen = view.value;
    view.textContent = '';
    view.add(new Option('the colour map', ''));
    for (const kind of kinds) {
      if (viewable.includes(kind.option)) view.add(new Option(kind.help, kind.suffix));
    }
    view.value = [...view.options].some((o) => o.value === chosen) ? chosen : '';
  }

  // A button for each picture file a map of these options is written as. The splat map is not
  // offered: the browser's canvas keeps colours only where alpha is not 0, and the splat map's
  // alpha is its snow; the program writes it.
  function showDownloads(kinds) {
    const box = $('downloads');
    box.textContent = '';
    const ids = new Set();
    for (const kind of kinds) {
      if (!kind.png || kind.option === '/splat') continue;
      const button = document.createElement('button');
      button.type = 'button';
      // "get-colour"; of two files of one option the second by its name: "get-temperature".
      let id = `get-${kind.option.slice(1)}`;
      if (ids.has(id)) id = `get-${kind.suffix.trim().split('.')[0].toLowerCase()}`;
      ids.add(id);
      button.id = id;
      button.textContent = kind.suffix.trim();
      button.title = kind.help;
      button.addEventListener('click', () => downloadPicture(kind));
      box.append(button, ' ');
    }
  }

  // Reads `pairs`, shows them as the address and the command line, and draws their map.
  function apply(pairs) {
    const args = argumentsOf(pairs);
    const text = args.join('\n');
    $('command-line').textContent = ['zelvo', ...args].join(' ');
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
    const kinds = JSON.parse(textAt(zelvo._zelvo_kinds_json()));
    showDownloads(kinds);
    showViews(kinds);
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
    $('compute-ms').textContent = computed.toFixed(1);
    $('pixels-sha256').textContent = textAt(zelvo._zelvo_pixels_sha256());
    colourPixels = pixels;
    showView(pixels);
    $('size').textContent = `${width} x ${height}`;
    status.textContent = options.description;
    status.className = '';
  }

  // Shows the colour map (whose pixels are at `colours`), or the picture chosen to view instead.
  function showView(colours) {
    const [width, height] = options.points;
    const suffix = $('view-as').value;
    const pixels = suffix === '' ? colours : withText(suffix, (p) => zelvo._zelvo_picture(p));
    if (!pixels) return;
    const rgba = new Uint8ClampedArray(zelvo.HEAPU8.subarray(pixels, pixels + width * height * 4));
    if (suffix.includes('Splat')) {
      // Rock grey, grass green, sand yellow, snow white, by their weights.
      const layers = [[128, 124, 118], [70, 140, 50], [226, 200, 140], [250, 250, 255]];
      for (let i = 0; i < rgba.length; i += 4) {
        const w = [rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]];
        for (let c = 0; c < 3; ++c) {
          rgba[i + c] = (w[0] * layers[0][c] + w[1] * layers[1][c] + w[2] * layers[2][c] +
                         w[3] * layers[3][c]) / 255;
        }
        rgba[i + 3] = 255;
      }
    }
    const canvas = $('map');
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
  }
  $('view-as').addEventListener('change', () => {
    if (colourPixels) showView(colourPixels);
  });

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

  for (const name of ['roughness', 'waterlevel', 'azimuth', 'wind']) {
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
    const pixels = options && withText(kind.suffix, (p) => zelvo._zelvo_picture(p));
    if (!pixels) return;
    const [width, height] = options.points;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const rgba = new Uint8ClampedArray(zelvo.HEAPU8.subarray(pixels, pixels + width * height * 4));
    canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
    canvas.toBlob((blob) => download(blob, kind.name), 'image/png');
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
