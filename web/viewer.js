// The viewer of korvan-sim serve and view: the bodies and vessels in 3-D,
// the focus vessel's panel and its ground track. Live, states come from the
// server's stream and keys become commands; in a replay the page asks for
// the state at the time the slider shows.
//
// The host's global frame is left-handed (+y ecliptic north); three.js is
// right-handed, so every vector is taken with z negated, and every matrix
// as S·M·S with S = diag(1, 1, -1).
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const token = params.get('token') || '';
  // Scene units: kilometres about bodies, metres in the flat world.
  const KM = 1e-3;
  const GRID_STEP_DEG = 30;
  const ORBIT_POINTS = 256;
  const TRACK_POINTS = 4000;
  const STREAM_RATE = 10;         // states a second asked of the stream
  const ORBIT_REDRAW_MS = 1000;   // an orbit changes slowly: its line is drawn anew this often
  const REPLAY_FETCH_MS = 50;     // shortest time between two replay states
  const BACKGROUND = 0x000000;
  const BODY_COLOURS = { Earth: 0x2f6fc0, Moon: 0x9a9a9a, Mars: 0xc0603a, Sun: 0xffdd66, Venus: 0xd8c08a };
  // Coastlines drawn on a body's map and globe, from the page's maps/ folder.
  const COASTLINES = { Earth: 'maps/earth-coast.json' };
  const COAST_COLOUR = 0x8fd18f;
  // A new focus is framed so that its body, and the low orbits about it,
  // fit in the view beside the panel: a sphere of this many radii, within
  // this share of the half field of view.
  const FRAME_RADII = 1.1;
  const FRAME_FILL = 0.9;
  // Labels: a name's height, px; the places tried for a name that another
  // covers, in heights above (-) or below (+) its marker; further ones are hidden.
  const LABEL_HEIGHT = 15;
  const LABEL_SHIFTS = [0, 1, -1, 2, -2];

  const view = document.getElementById('view');
  const labels = document.getElementById('labels');
  // No antialiasing: software rendering (no GPU) draws several times faster without it.
  const renderer = new THREE.WebGLRenderer({ antialias: false, logarithmicDepthBuffer: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setClearColor(BACKGROUND);
  view.appendChild(renderer.domElement);
  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera(50, 1, 1e-3, 1e10);
  const controls = new THREE.OrbitControls(camera, renderer.domElement);
  controls.enableKeys = false;
  controls.enablePan = false;
  scene.add(new THREE.AmbientLight(0xffffff, 0.12));
  const sunLight = new THREE.DirectionalLight(0xffffff, 1.0);
  scene.add(sunLight);
  scene.add(sunLight.target);

  // Every vessel's marker is a point of one cloud, drawn at once.
  const MAX_MARKERS = 4096;
  const markerGeometry = new THREE.BufferGeometry();
  markerGeometry.setAttribute('position', new THREE.Float32BufferAttribute(new Float32Array(MAX_MARKERS * 3), 3));
  markerGeometry.setAttribute('color', new THREE.Float32BufferAttribute(new Float32Array(MAX_MARKERS * 3), 3));
  const markers = new THREE.Points(markerGeometry,
                                   new THREE.PointsMaterial({ size: 7, sizeAttenuation: false, vertexColors: THREE.VertexColors }));
  markers.frustumCulled = false;
  scene.add(markers);
  const MARKER = new THREE.Color(0x9fe0ff), FOCUS_MARKER = new THREE.Color(0xffd966);
  // Every orbit is a run of segments of one line set, drawn at once too:
  // vessel i's orbit takes the segments from i * ORBIT_POINTS on.
  const MAX_ORBITS = 1024;
  const orbitGeometry = new THREE.BufferGeometry();
  orbitGeometry.setAttribute('position',
                             new THREE.Float32BufferAttribute(new Float32Array(MAX_ORBITS * ORBIT_POINTS * 2 * 3), 3));
  const orbits = new THREE.LineSegments(orbitGeometry, new THREE.LineBasicMaterial({ color: 0x58b0ff }));
  orbits.frustumCulled = false;
  scene.add(orbits);
  const orbitSlots = [];  // vessel name by slot ('' free)

  const bodies = {};   // name -> {group, radius}
  const vessels = {};  // name -> {slot, label, position, ...}
  let flatGrid = null;
  let state = null;
  let mode = 'live';
  let focus = '';      // the vessel the camera follows
  let cameraPlaced = '';
  let lastTarget = null;
  const track = [];    // [lon, lat] of the focus vessel, live
  let trackVessel = '';
  let frames = 0;
  window.korvanViewer = { frames: () => frames, state: () => state, focus: () => focus, scene };

  // ---- talking to the server ----
  function api(path, options) {
    options = options || {};
    options.headers = Object.assign({ Authorization: 'Bearer ' + token }, options.headers || {});
    return fetch(path, options).then(r => r.json().then(body => ({ ok: r.ok, status: r.status, body })));
  }

  function showStatus(text, error) {
    const s = document.getElementById('status');
    s.textContent = text;
    s.className = error ? 'error' : '';
  }

  function command(line) {
    if (mode !== 'live') {
      showStatus('a replay takes no commands', true);
      return Promise.resolve();
    }
    return api('/api/command', { method: 'POST', body: line, headers: { 'Content-Type': 'text/plain' } })
      .then(r => {
        if (r.ok) showStatus('> ' + line + (r.body.held === false ? ' (fails: ' + r.body.found + ')' : ''), false);
        else showStatus('> ' + line + ': ' + r.body.error, true);
      })
      .catch(e => showStatus('> ' + line + ': ' + e, true));
  }

  // ---- vectors and frames ----
  function v3(a, scale) { return new THREE.Vector3(a[0] * scale, a[1] * scale, -a[2] * scale); }
  function flipMatrix(r, pos, scale) {
    const m = new THREE.Matrix4();
    m.set(r[0], r[1], -r[2], pos.x,
          r[3], r[4], -r[5], pos.y,
          -r[6], -r[7], r[8], pos.z,
          0, 0, 0, 1);
    return m;
  }
  function bodyOf(name) { return state && state.bodies.find(b => b.name === name); }
  function units() { return state && state.vessels.some(v => v.body) ? KM : 1; }
  // The scene's origin: the focus vessel's body (or the Sun's centre when
  // it has none), as global metres.
  function originOf() {
    const v = state.vessels.find(x => x.name === focus);
    const b = v && v.body ? bodyOf(v.body) : null;
    return b ? b.pos : [0, 0, 0];
  }
  function vesselGlobal(v) {
    const b = v.body ? bodyOf(v.body) : null;
    return b ? [b.pos[0] + v.pos[0], b.pos[1] + v.pos[1], b.pos[2] + v.pos[2]] : v.pos;
  }
  function relative(global, origin) { return [global[0] - origin[0], global[1] - origin[1], global[2] - origin[2]]; }

  // ---- bodies ----
  function latLonGrid(radius) {
    const points = [];
    const at = (lonDeg, latDeg) => {
      const lon = lonDeg * Math.PI / 180, lat = latDeg * Math.PI / 180;
      // Turning frame: +x longitude 0, +y the pole, +z longitude 90° east (z negated).
      return new THREE.Vector3(radius * Math.cos(lat) * Math.cos(lon), radius * Math.sin(lat),
                               -radius * Math.cos(lat) * Math.sin(lon));
    };
    for (let lon = 0; lon < 360; lon += GRID_STEP_DEG) {
      for (let lat = -90; lat < 90; lat += 5) points.push(at(lon, lat), at(lon, lat + 5));
    }
    for (let lat = -90 + GRID_STEP_DEG; lat < 90; lat += GRID_STEP_DEG) {
      for (let lon = 0; lon < 360; lon += 5) points.push(at(lon, lat), at(lon + 5, lat));
    }
    return new THREE.BufferGeometry().setFromPoints(points);
  }

  // A body's coastlines: {source, scale, coast: [[lon, lat, ...], ...]} in
  // degrees times scale, loaded once and drawn on its globe and its map.
  const coastlines = {};
  function loadCoastlines(name) {
    if (!COASTLINES[name] || coastlines[name]) return;
    coastlines[name] = { loading: true };
    fetch(COASTLINES[name]).then(r => (r.ok ? r.json() : Promise.reject(new Error(r.status))))
      .then(data => {
        coastlines[name] = data;
        if (bodies[name]) bodies[name].group.add(coastLines(data, bodies[name].radius * 1.003));
        if (state) drawTrack(state.vessels.find(v => v.name === focus));
      })
      .catch(() => { coastlines[name] = { failed: true }; });
  }
  function coastLines(data, radius) {
    const points = [];
    const at = (lonDeg, latDeg) => {
      const lon = lonDeg * Math.PI / 180, lat = latDeg * Math.PI / 180;
      return new THREE.Vector3(radius * Math.cos(lat) * Math.cos(lon), radius * Math.sin(lat),
                               -radius * Math.cos(lat) * Math.sin(lon));
    };
    for (const line of data.coast) {
      for (let i = 2; i < line.length; i += 2) {
        points.push(at(line[i - 2] / data.scale, line[i - 1] / data.scale), at(line[i] / data.scale, line[i + 1] / data.scale));
      }
    }
    return new THREE.LineSegments(new THREE.BufferGeometry().setFromPoints(points),
                                  new THREE.LineBasicMaterial({ color: COAST_COLOUR }));
  }
  // The map's path of the coastlines (x = longitude + 180, y = 90 - latitude).
  function coastPath(data) {
    let d = '';
    for (const line of data.coast) {
      for (let i = 0; i < line.length; i += 2) {
        d += (i ? 'L' : 'M') + (line[i] / data.scale + 180).toFixed(1) + ' ' + (90 - line[i + 1] / data.scale).toFixed(1);
      }
    }
    return d;
  }

  function ensureBody(b) {
    if (bodies[b.name]) return bodies[b.name];
    loadCoastlines(b.name);
    const r = b.radius * KM;
    const group = new THREE.Group();
    group.matrixAutoUpdate = false;
    const colour = BODY_COLOURS[b.name] || 0x8a7a6a;
    const material = b.name === 'Sun' ? new THREE.MeshBasicMaterial({ color: colour })
                                      : new THREE.MeshLambertMaterial({ color: colour });
    group.add(new THREE.Mesh(new THREE.SphereBufferGeometry(r, 64, 32), material));
    group.add(new THREE.LineSegments(latLonGrid(r * 1.002),
                                     new THREE.LineBasicMaterial({ color: 0xffffff, transparent: true, opacity: 0.35 })));
    const c = coastlines[b.name];
    if (c && c.coast) group.add(coastLines(c, r * 1.003));
    scene.add(group);
    return (bodies[b.name] = { group, radius: r });
  }

  // ---- vessels ----
  function ensureVessel(v) {
    if (vessels[v.name]) return vessels[v.name];
    let slot = orbitSlots.indexOf('');
    if (slot < 0 && orbitSlots.length < MAX_ORBITS) slot = orbitSlots.push('') - 1;
    if (slot >= 0) orbitSlots[slot] = v.name;
    const label = document.createElement('div');
    label.className = 'vessel-label';
    label.textContent = v.name;
    label.dataset.vessel = v.name;
    label.addEventListener('click', () => setFocus(v.name));
    labels.appendChild(label);
    return (vessels[v.name] = { slot, label, position: new THREE.Vector3(), orbitDrawn: 0, orbitOrigin: '',
                                labelAt: null });
  }

  // Points of the osculating orbit about the body (metres, body-centred,
  // global axes), from the place, velocity and GM: the conic through them.
  function orbitPoints(pos, vel, gm) {
    const r = new THREE.Vector3(pos[0], pos[1], pos[2]);
    const v = new THREE.Vector3(vel[0], vel[1], vel[2]);
    const h = new THREE.Vector3().crossVectors(r, v);
    const rl = r.length(), hl = h.length();
    if (!(hl > 0) || !(gm > 0)) return [];
    const e = new THREE.Vector3().crossVectors(v, h).divideScalar(gm).sub(r.clone().divideScalar(rl));
    const ecc = e.length();
    const p = hl * hl / gm;
    const P = ecc > 1e-9 ? e.clone().divideScalar(ecc) : r.clone().divideScalar(rl);
    const Q = new THREE.Vector3().crossVectors(h, P).divideScalar(hl);
    let from = -Math.PI, to = Math.PI;
    if (ecc >= 1) {
      const limit = Math.acos(-1 / ecc) * 0.98;
      from = -limit;
      to = limit;
    }
    const out = [];
    const maxR = 50 * rl;
    for (let i = 0; i <= ORBIT_POINTS; ++i) {
      const nu = from + (to - from) * i / ORBIT_POINTS;
      const radius = p / (1 + ecc * Math.cos(nu));
      if (radius <= 0 || radius > maxR) continue;
      out.push(P.clone().multiplyScalar(radius * Math.cos(nu)).add(Q.clone().multiplyScalar(radius * Math.sin(nu))));
    }
    return out;
  }

  // Puts a line through the points into an orbit slot (none: an empty slot).
  function setOrbit(slot, points) {
    if (slot < 0) return;
    const attribute = orbitGeometry.getAttribute('position');
    const first = slot * ORBIT_POINTS * 2;
    for (let i = 0; i < ORBIT_POINTS; ++i) {
      const a = points[Math.min(i, points.length - 1)], b = points[Math.min(i + 1, points.length - 1)];
      if (!a) {
        attribute.setXYZ(first + 2 * i, 0, 0, 0);
        attribute.setXYZ(first + 2 * i + 1, 0, 0, 0);
      } else {
        attribute.setXYZ(first + 2 * i, a.x, a.y, a.z);
        attribute.setXYZ(first + 2 * i + 1, b.x, b.y, b.z);
      }
    }
    // Only the slots in use go to the graphics card again.
    attribute.updateRange.offset = 0;
    attribute.updateRange.count = orbitSlots.length * ORBIT_POINTS * 2 * 3;
    attribute.needsUpdate = true;
    orbitGeometry.setDrawRange(0, orbitSlots.length * ORBIT_POINTS * 2);
  }

  // ---- the scene from a state ----
  function applyState(s) {
    state = s;
    if (!focus || !s.vessels.some(v => v.name === focus)) focus = s.focus || (s.vessels[0] && s.vessels[0].name) || '';
    if (mode === 'live' && s.focus && s.focus !== focus) focus = s.focus;
    const scale = units();
    const origin = originOf();
    const focusVessel = s.vessels.find(v => v.name === focus);
    const focusBody = focusVessel && focusVessel.body ? bodyOf(focusVessel.body) : null;
    const sun = bodyOf('Sun');
    // Sunlight on the focus vessel's body (all bodies near it share it).
    if (sun && focusBody) {
      sunLight.position.copy(v3(relative(sun.pos, focusBody.pos), 1).normalize());
      sunLight.target.position.set(0, 0, 0);
    } else {
      sunLight.position.set(0.3, 1, 0.5);
    }
    const seen = new Set();
    for (const b of s.bodies) {
      const body = ensureBody(b);
      body.group.matrix.copy(flipMatrix(b.rot, v3(relative(b.pos, origin), KM), KM));
      body.group.matrixWorldNeedsUpdate = true;
      body.group.visible = scale === KM;
      seen.add(b.name);
    }
    for (const name in bodies) if (!seen.has(name)) bodies[name].group.visible = false;
    if (scale !== KM && !flatGrid) {
      flatGrid = new THREE.GridHelper(200, 40, 0x557799, 0x2a3a4a);
      scene.add(flatGrid);
    }
    if (flatGrid) flatGrid.visible = scale !== KM;
    const present = new Set();
    const markerAt = markerGeometry.getAttribute('position');
    const markerColour = markerGeometry.getAttribute('color');
    let marked = 0;
    for (const v of s.vessels) {
      const item = ensureVessel(v);
      present.add(v.name);
      const at = v3(relative(vesselGlobal(v), scale === KM ? origin : [0, 0, 0]), scale);
      item.position.copy(at);
      if (marked < MAX_MARKERS) {
        const colour = v.name === focus ? FOCUS_MARKER : MARKER;
        markerAt.setXYZ(marked, at.x, at.y, at.z);
        markerColour.setXYZ(marked, colour.r, colour.g, colour.b);
        ++marked;
      }
      item.label.classList.toggle('focus', v.name === focus);
      const b = v.body ? bodyOf(v.body) : null;
      if (b && v.orbit) {
        // About the body's centre, which the origin follows; drawn anew
        // now and then, or at once when the origin changes.
        const centre = v3(relative(b.pos, origin), KM);
        const now = performance.now();
        const originKey = v.body + ' ' + (focusBody ? focusBody.name : '');
        if (item.slot >= 0 && (now - item.orbitDrawn > ORBIT_REDRAW_MS || item.orbitOrigin !== originKey ||
                               v.name === focus)) {
          const points = orbitPoints(v.pos, v.vel, b.gm).map(p => new THREE.Vector3(p.x * KM, p.y * KM, -p.z * KM).add(centre));
          setOrbit(item.slot, points);
          item.orbitDrawn = now;
          item.orbitOrigin = originKey;
        }
      } else if (item.orbitDrawn) {
        setOrbit(item.slot, []);
        item.orbitDrawn = 0;
      }
    }
    markerAt.needsUpdate = true;
    markerColour.needsUpdate = true;
    markerGeometry.setDrawRange(0, marked);
    for (const name in vessels) {
      if (!present.has(name)) {
        if (vessels[name].slot >= 0) {
          setOrbit(vessels[name].slot, []);
          orbitSlots[vessels[name].slot] = '';
        }
        vessels[name].label.remove();
        delete vessels[name];
      }
    }
    placeCamera(focusVessel, focusBody, scale);
    showPanel(s, focusVessel);
    if (mode === 'live' && focusVessel) noteTrack(focusVessel);
    drawTrack(focusVessel);
  }

  // The camera follows the focus vessel: it moves with it, and the mouse
  // turns and zooms about it. On a new focus it stands off the vessel,
  // away from its body, so that the body fills the view behind it.
  function placeCamera(v, body, scale) {
    if (!v) return;
    const target = vessels[v.name].position;
    if (cameraPlaced !== v.name) {
      let offset;
      if (body) {
        // Off the vessel's up and toward its orbit's pole, so that the
        // orbit shows open and the body stands behind the vessel.
        const up = target.clone().normalize();
        const vel = v3(v.vel, 1);
        const pole = new THREE.Vector3().crossVectors(up, vel).normalize();
        const along = up.add(pole.multiplyScalar(0.8)).normalize();
        offset = along.multiplyScalar(framingDistance(target, along, body.radius * KM * FRAME_RADII));
      } else {
        offset = new THREE.Vector3(20, 12, 30);
      }
      camera.position.copy(target).add(offset);
      controls.target.copy(target);
      cameraPlaced = v.name;
    } else if (lastTarget) {
      camera.position.add(target.clone().sub(lastTarget));
      controls.target.copy(target);
    }
    lastTarget = target.clone();
    controls.update();
  }

  // The distance from the target along `along` (a unit vector) at which a
  // sphere of `radius` about the scene's origin fits in the view looking
  // back at the target, the panel's side left out.
  function framingDistance(target, along, radius) {
    const halfHeight = camera.fov / 2 * Math.PI / 180;
    const halfWidth = Math.atan(Math.tan(halfHeight) * freeWidth() / Math.max(1, view.clientHeight));
    const half = Math.min(halfHeight, halfWidth) * FRAME_FILL;
    const look = along.clone().negate();
    const eye = new THREE.Vector3();
    let distance = radius * 0.5;
    for (let i = 0; i < 100; ++i, distance *= 1.1) {
      eye.copy(target).addScaledVector(along, distance);
      const toCentre = eye.clone().negate();
      const far = toCentre.length();
      if (far > radius && look.angleTo(toCentre) + Math.asin(radius / far) <= half) break;
    }
    return distance;
  }

  function setFocus(name) {
    if (mode === 'live') command('focus "' + name.replace(/(["\\])/g, '\\$1') + '"');
    focus = name;
    track.length = 0;
    if (state) applyState(state);
    if (mode === 'replay') loadReplayTrack();
  }

  // ---- the panel ----
  function fixed(x, digits) { return x === null || x === undefined ? '-' : Number(x).toFixed(digits); }
  function altitudeText(m) { return Math.abs(m) < 10000 ? m.toFixed(2) + ' m' : (m / 1000).toFixed(3) + ' km'; }
  function div(text, attrs) {
    const d = document.createElement('div');
    d.textContent = text;
    for (const k in attrs || {}) d.setAttribute(k, attrs[k]);
    return d;
  }

  function showPanel(s, v) {
    document.getElementById('focus-name').textContent = v ? v.name : '-';
    document.getElementById('focus-class').textContent = v ? '(' + v['class'] + ')' : '';
    document.getElementById('time').textContent = 't=' + s.t.toFixed(2) + ' s  frame ' + s.frame + '  dt ' + s.dt + ' s';
    document.getElementById('time').dataset.t = s.t;
    const pacing = mode === 'replay' ? 'replay of a trace'
      : 'x' + s.acceleration + (s.paused ? '  PAUSED' : '  running') +
        (s.rate > 0 && s.rate < 0.9 * s.acceleration ? '  (reached x' + s.rate.toFixed(0) + ')' : '');
    document.getElementById('pacing').textContent = pacing;
    document.getElementById('hud').textContent = s.hud || '';
    document.getElementById('debug').textContent = s.debug || '';
    const parts = document.getElementById('parts');
    parts.replaceChildren();
    const flight = document.getElementById('flight');
    flight.replaceChildren();
    const crew = document.getElementById('crew');
    crew.replaceChildren();
    if (!v) return;
    for (const p of v.parts) {
      const g = div('', { 'class': 'gauge', 'data-part': p.name, 'data-position': p.position });
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = p.label;
      const bar = document.createElement('span');
      bar.className = 'bar';
      const fill = document.createElement('div');
      fill.className = 'fill';
      fill.style.width = (Math.max(0, Math.min(1, p.position)) * 100).toFixed(1) + '%';
      bar.appendChild(fill);
      const text = document.createElement('span');
      text.className = 'text';
      text.textContent = p.position.toFixed(2) + '  ' + p.text;
      g.append(name, bar, text);
      parts.appendChild(g);
    }
    const f = v.flight;
    const where = v.body ? 'Near ' + v.body : 'Flat world';
    const alt = div(where + ': altitude ', { id: 'flight-altitude' });
    const altValue = document.createElement('span');
    altValue.id = 'altitude';
    altValue.dataset.m = f.altitude;
    altValue.textContent = altitudeText(f.altitude);
    alt.appendChild(altValue);
    flight.appendChild(alt);
    flight.appendChild(div('vertical speed ' + fixed(f.vspeed, 2) + ' m/s   horizontal ' + fixed(f.hspeed, 2) +
                           ' m/s   speed ' + fixed(f.speed, 2) + ' m/s   ground contact ' + (f.ground ? 'yes' : 'no')));
    let attitude = 'Attitude: pitch ' + fixed(f.pitch, 1) + '°   bank ' + fixed(f.bank, 1) + '°   heading ' +
                   fixed(f.heading, 1) + '°';
    if (f.lat !== undefined) attitude += '   lat ' + fixed(f.lat, 4) + '°  lon ' + fixed(f.lon, 4) + '°';
    flight.appendChild(div(attitude));
    if (!v.body) flight.appendChild(div('Orbit: none (flat world with uniform gravity)'));
    else if (!v.orbit) flight.appendChild(div('Orbit of ' + v.body + ': none (on the ground)'));
    else {
      const o = v.orbit;
      flight.appendChild(div('Orbit of ' + v.body + ': ' +
        (o.apoapsis === null ? 'open' : 'apoapsis ' + altitudeText(o.apoapsis)) + '   periapsis ' +
        altitudeText(o.periapsis) + (o.period ? '   period ' + (o.period / 60).toFixed(1) + ' min' : '') +
        '   e ' + o.ecc.toFixed(4) + '   i ' + o.inc.toFixed(1) + '°'));
    }
    if (!v.plain) {
      flight.appendChild(div('Propellant ' + fixed(v.propellant, 1) + ' kg   empty mass ' + fixed(v.emptyMass, 1) +
                             ' kg   total ' + fixed(v.propellant + v.emptyMass, 1) + ' kg'));
    }
    if (v.crew && (v.crew.members.length || v.crew.door)) {
      const c = v.crew;
      crew.appendChild(div('Crew: ' + c.members.length + ' aboard' +
        (c.freeSeats !== undefined ? ', ' + c.freeSeats + ' seats free' : '') +
        (c.door ? ', airlock door ' + c.door : '')));
      c.members.forEach((m, i) => crew.appendChild(div('  ' + i + '  ' + m['function'] + '  ' + m.name + '  age ' +
                                                       m.age + '  pulse ' + m.pulse + '  ' + m.weight + ' kg')));
    }
  }

  // ---- the ground track ----
  function noteTrack(v) {
    if (v.name !== trackVessel) {
      track.length = 0;
      trackVessel = v.name;
    }
    if (v.flight.lat === undefined) return;
    const last = track[track.length - 1];
    if (!last || last[0] !== v.flight.lon || last[1] !== v.flight.lat) track.push([v.flight.lon, v.flight.lat]);
    if (track.length > TRACK_POINTS) track.splice(0, track.length - TRACK_POINTS);
  }

  // The map (an SVG of 360 by 180: longitude -180..180 across, latitude
  // 90..-90 down) with the track and the point under the vessel.
  function drawTrack(v) {
    const w = 360, h = 180;
    document.getElementById('track-title').textContent =
      v && v.body ? 'Ground track of ' + v.name + ' over ' + v.body + ' (longitude, latitude)' : 'Ground track: no body';
    const c = v && v.body ? coastlines[v.body] : null;
    const coast = document.getElementById('coast');
    const coastFor = c && c.coast ? v.body : '';
    if (coast.dataset.body !== coastFor) {
      coast.setAttribute('d', coastFor ? coastPath(c) : '');
      coast.dataset.body = coastFor;
    }
    const points = mode === 'replay' ? replayTrack : track;
    const xy = p => ((p[0] + 180) / 360 * w).toFixed(2) + ' ' + ((90 - p[1]) / 180 * h).toFixed(2);
    let d = '';
    let previous = null;
    for (const p of points) {
      // A jump across the date line starts a new piece.
      d += (previous === null || Math.abs(p[0] - previous[0]) > 180 ? 'M' : 'L') + xy(p);
      previous = p;
    }
    document.getElementById('track-path').setAttribute('d', d);
    const point = document.getElementById('track-point');
    const under = v && v.flight.lat !== undefined;
    point.setAttribute('cx', under ? ((v.flight.lon + 180) / 360 * w).toFixed(2) : -10);
    point.setAttribute('cy', under ? ((90 - v.flight.lat) / 180 * h).toFixed(2) : -10);
  }

  // ---- drawing ----
  // The view's width left of the panel, px: the scene is centred there.
  function freeWidth() {
    const w = view.clientWidth, panel = document.getElementById('panel').offsetWidth;
    return panel < w / 2 ? w - panel : w;
  }
  function resize() {
    const w = view.clientWidth, h = Math.max(1, view.clientHeight);
    renderer.setSize(w, h);
    // A wider view of which the canvas shows the part that puts its centre
    // in the middle of the free width.
    const shift = w - freeWidth();
    camera.aspect = (w + shift) / h;
    camera.setViewOffset(w + shift, h, shift, 0, w, h);
    camera.updateProjectionMatrix();
  }
  window.addEventListener('resize', resize);
  resize();

  const projected = new THREE.Vector3();
  // True when a body stands between the camera and the point: its label
  // is hidden as the body hides its marker.
  const toPoint = new THREE.Vector3(), toCentre = new THREE.Vector3(), centre = new THREE.Vector3();
  function behindABody(point) {
    toPoint.copy(point).sub(camera.position);
    const length = toPoint.length();
    if (!(length > 0)) return false;
    toPoint.divideScalar(length);
    for (const name in bodies) {
      const body = bodies[name];
      if (!body.group.visible) continue;
      centre.setFromMatrixPosition(body.group.matrix);
      toCentre.copy(centre).sub(camera.position);
      const along = toCentre.dot(toPoint);
      // The nearest approach of the sight line, short of the point and inside the sphere.
      if (along > 0 && along < length && toCentre.lengthSq() - along * along < body.radius * body.radius * 0.998) {
        return true;
      }
    }
    return false;
  }
  // Labels placed this frame, as boxes [left, top, right, bottom], px.
  const placed = [];
  function overlaps(box) {
    for (const p of placed) {
      if (box[0] < p[2] && p[0] < box[2] && box[1] < p[3] && p[1] < box[3]) return true;
    }
    return false;
  }
  // Where a vessel's name goes: beside its marker, or shifted up or down
  // where other names stand; null when it is hidden (behind a body, out of
  // view, or with no free place). The focus vessel's name is placed first.
  function placeLabel(item, w, h) {
    projected.copy(item.position).project(camera);
    if (!(projected.z < 1 && Math.abs(projected.x) <= 1 && Math.abs(projected.y) <= 1) || behindABody(item.position)) {
      return null;
    }
    const x = Math.round((projected.x + 1) / 2 * w), y = Math.round((1 - projected.y) / 2 * h);
    if (!item.width) item.width = item.label.offsetWidth || 8 * item.label.textContent.length;
    for (const shift of LABEL_SHIFTS) {
      const top = y - LABEL_HEIGHT / 2 + shift * LABEL_HEIGHT;
      const box = [x + 8, top, x + 8 + item.width, top + LABEL_HEIGHT];
      if (!overlaps(box)) {
        placed.push(box);
        return x + 'px,' + (top + LABEL_HEIGHT / 2) + 'px';
      }
    }
    return null;
  }
  function draw() {
    requestAnimationFrame(draw);
    controls.update();
    renderer.render(scene, camera);
    const w = view.clientWidth, h = view.clientHeight;
    placed.length = 0;
    const names = Object.keys(vessels);
    if (vessels[focus]) names.unshift(focus);
    const done = new Set();
    for (const name of names) {
      if (done.has(name)) continue;
      done.add(name);
      const item = vessels[name];
      const at = placeLabel(item, w, h) || '';
      // Written only when it changes: every write of a style costs the page a recalculation.
      if (at !== item.labelAt) {
        item.label.style.display = at ? '' : 'none';
        if (at) item.label.style.transform = 'translate(' + at + ') translate(8px, -50%)';
        item.labelAt = at;
      }
    }
    ++frames;
  }
  requestAnimationFrame(draw);

  // ---- keys ----
  function keyName(e) {
    if (/^[a-zA-Z0-9]$/.test(e.key)) return e.key.toUpperCase();
    if (/^F([1-9]|1[0-2])$/.test(e.key)) return e.key;
    if (e.key === 'Escape') return 'Esc';
    const digit = /^Digit([0-9])$/.exec(e.code);
    if (digit) return digit[1];
    return '';
  }
  document.addEventListener('keydown', e => {
    if (e.target && (e.target.tagName === 'INPUT' || e.target.tagName === 'TEXTAREA')) return;
    if (e.key === 'Tab') {
      e.preventDefault();
      if (!state || !state.vessels.length) return;
      const names = state.vessels.map(v => v.name);
      const at = names.indexOf(focus);
      setFocus(names[(at + (e.shiftKey ? names.length - 1 : 1)) % names.length]);
      return;
    }
    if (mode !== 'live') {
      if (e.key === ' ') { e.preventDefault(); togglePlay(); }
      return;
    }
    if (e.key === ' ') { e.preventDefault(); command(state && state.paused ? 'resume' : 'pause'); return; }
    if (e.key === '>' || e.key === '.') { command('accel faster'); return; }
    if (e.key === '<' || e.key === ',') { command('accel slower'); return; }
    const name = keyName(e);
    if (!name) return;
    e.preventDefault();
    const shifted = e.shiftKey && /^[A-Z]$/.test(name) ? 'shift+' : '';
    command('key ' + (e.ctrlKey ? 'ctrl+' : '') + shifted + name);
  });

  // ---- CZML files (run --czml) ----
  document.getElementById('czml-file').addEventListener('change', e => {
    const file = e.target.files[0];
    if (!file) return;
    file.text().then(text => loadCzml(JSON.parse(text))).catch(err => {
      document.getElementById('czml-status').textContent = 'not a CZML document: ' + err;
    });
  });
  const czmlLines = [];
  // The mean obliquity of J2000 (IAU 2006), for CZML's equatorial frame.
  const OBLIQUITY = 84381.406 / 3600 * Math.PI / 180;
  // Draws the sampled paths of a CZML document: packets after the
  // document packet, each with position.cartesian as [t, x, y, z, ...] in
  // metres in the Earth's inertial frame (ICRF, equatorial, right-handed),
  // turned into the host's ecliptic axes and placed at the Earth's centre.
  function loadCzml(doc) {
    if (!Array.isArray(doc) || !doc.length || doc[0].id !== 'document') throw new Error('no document packet first');
    czmlLines.forEach(l => scene.remove(l));
    czmlLines.length = 0;
    const earth = bodyOf('Earth');
    const centre = earth && state ? v3(relative(earth.pos, originOf()), KM) : new THREE.Vector3();
    const c = Math.cos(OBLIQUITY), s = Math.sin(OBLIQUITY);
    const names = [];
    let samples = 0;
    for (const packet of doc.slice(1)) {
      const xyz = packet.position && packet.position.cartesian;
      if (!Array.isArray(xyz) || xyz.length % 4 !== 0) continue;
      const points = [];
      for (let i = 0; i < xyz.length; i += 4) {
        const x = xyz[i + 1], y = xyz[i + 2], z = xyz[i + 3];
        // Right-handed ecliptic (ex, ey, ez), then the scene's (ex, ez, -ey).
        const ex = x, ey = c * y + s * z, ez = -s * y + c * z;
        points.push(new THREE.Vector3(ex * KM, ez * KM, -ey * KM).add(centre));
      }
      // Drawn over everything: a loaded path runs where the live orbits
      // run, and would hide under them.
      const line = new THREE.Line(new THREE.BufferGeometry().setFromPoints(points),
                                  new THREE.LineBasicMaterial({ color: 0xff9f40, depthTest: false }));
      line.frustumCulled = false;
      line.renderOrder = 1;
      scene.add(line);
      czmlLines.push(line);
      names.push(packet.name || packet.id);
      samples += points.length;
    }
    const status = document.getElementById('czml-status');
    status.textContent = names.length + ' paths, ' + samples + ' samples: ' + names.join(', ');
    status.dataset.paths = names.length;
    status.dataset.samples = samples;
  }
  window.korvanViewer.loadCzml = loadCzml;

  // ---- replay ----
  let replayInfo = null;
  let replayTime = 0;
  let playing = false;
  let fetching = false;
  let wantedTime = null;
  let replayTrack = [];
  function togglePlay() {
    playing = !playing;
    document.getElementById('play').textContent = playing ? 'Pause' : 'Play';
  }
  function fetchReplay(t) {
    wantedTime = t;
    if (fetching) return;
    fetching = true;
    const asked = wantedTime;
    api('/api/state?t=' + encodeURIComponent(asked)).then(r => {
      fetching = false;
      if (r.ok) applyState(r.body);
      else showStatus(r.body.error, true);
      if (wantedTime !== asked) fetchReplay(wantedTime);
    }).catch(e => { fetching = false; showStatus(String(e), true); });
  }
  function loadReplayTrack() {
    if (!focus) return;
    api('/api/track?vessel=' + encodeURIComponent(focus)).then(r => {
      replayTrack = r.ok ? r.body.points : [];
      drawTrack(state && state.vessels.find(v => v.name === focus));
    });
  }
  function startReplay(info) {
    replayInfo = info;
    document.getElementById('replay').hidden = false;
    const slider = document.getElementById('slider');
    const timeOf = value => info.start + (info.end - info.start) * value / 1000;
    const show = () => {
      document.getElementById('replay-time').textContent = 't=' + replayTime.toFixed(2) + ' s of ' + info.end.toFixed(2);
    };
    slider.addEventListener('input', () => { replayTime = timeOf(Number(slider.value)); show(); fetchReplay(replayTime); });
    document.getElementById('play').addEventListener('click', togglePlay);
    let lastWall = performance.now();
    let lastFetch = 0;
    setInterval(() => {
      const now = performance.now();
      if (playing) {
        replayTime = Math.min(info.end, replayTime + (now - lastWall) / 1000);
        slider.value = String(Math.round((replayTime - info.start) / Math.max(1e-9, info.end - info.start) * 1000));
        if (replayTime >= info.end) togglePlay();
        if (now - lastFetch >= REPLAY_FETCH_MS) { lastFetch = now; fetchReplay(replayTime); }
        show();
      }
      lastWall = now;
    }, 20);
    replayTime = info.start;
    show();
    api('/api/state?t=' + info.start).then(r => {
      if (r.ok) applyState(r.body);
      loadReplayTrack();
    });
  }
  window.korvanViewer.seek = t => { replayTime = t; fetchReplay(t); };

  // ---- start ----
  function startLive() {
    api('/api/state').then(r => { if (r.ok) applyState(r.body); else showStatus(r.body.error, true); });
    const stream = new EventSource('/api/stream?rate=' + STREAM_RATE + '&token=' + encodeURIComponent(token));
    stream.addEventListener('state', e => applyState(JSON.parse(e.data)));
    stream.addEventListener('event', e => {
      const ev = JSON.parse(e.data);
      const log = document.getElementById('events');
      log.appendChild(div(ev.line));
      while (log.childNodes.length > 8) log.removeChild(log.firstChild);
    });
    stream.onerror = () => showStatus('the stream from the simulation is interrupted', true);
  }
  if (!token) showStatus('no token: open the URL korvan-sim printed at start (?token=...)', true);
  api('/api/info').then(r => {
    if (!r.ok) { showStatus(r.body.error, true); return; }
    mode = r.body.mode;
    if (mode === 'replay') startReplay(r.body); else startLive();
  }).catch(e => showStatus(String(e), true));
})();
