#!/usr/bin/env python3
"""Builds Snipora's button, list and application images from the glyph sources in glyphs/.

Each glyph is a small SVG drawn in its own design grid, one unit being one pixel at 100 %. For every image, dpi step
and visual state this script writes a complete SVG of the image's exact pixel size: the state's plate (hover,
pressed, ...) and the glyph in the state's ink colour, placed and hinted for that size. Hinting rescales the glyph's
geometry itself (not a transform) and moves line ends, rectangle edges and circle centres onto the pixel grid, so a
stroke of odd pixel width runs through pixel centres and one of even width along pixel edges; stroke widths come in
whole pixels per step from `data-px="w100 w125 w150"` (or the scaled width, rounded). `data-snap="no"` keeps an
element's exact coordinates (diagonals and curves, which the grid cannot help). rsvg-convert then renders each SVG.

The resource ids come from ImageIds.h, which stays the one place that numbers them.

  images.py --list-inputs                     source files, for the build's dependencies
  images.py --list-outputs --out DIR          PNG and icon files the render step writes
  images.py --rc FILE --out DIR [--icon]      resource script naming every PNG (and the icon) by its id
  images.py --render --out DIR [--icon] [--rsvg PATH] [--convert PATH]
  images.py --svg-only --out DIR              only the per-state SVGs (for looking at them)
"""

import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
GLYPHS = os.path.join(HERE, 'glyphs')
HEADER = os.path.join(os.path.dirname(HERE), 'ImageIds.h')
APP_ICON = os.path.join(HERE, 'app-icon.svg')
ICON_FILE = 'Snipora.ico'
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)

SVG_NS = 'http://www.w3.org/2000/svg'
ET.register_namespace('', SVG_NS)

# Dpi steps: percentage, glyph scale, index into data-px.
STEPS = ((100, 1.0), (125, 1.25), (150, 1.5))

INK = '#3c3c3c'
INK_PRESSED = '#202020'
INK_GREYED = '#ababab'

# Plates: (fill, border). Toolbar buttons have none at rest; the tool window's Edge toggle stands alone on its window
# and keeps a quiet frame at rest so that it reads as a button.
PLATE_HOVER = ('#e0eefc', '#a6cdf2')
PLATE_PRESSED = ('#bad6f3', '#5b9ad9')
PLATE_FRAME = ('#fbfbfb', '#c4c4c4')

TOOLBAR_STATES = {
    'normal': (None, INK),
    'pressed': (PLATE_PRESSED, INK_PRESSED),
    'hover': (PLATE_HOVER, INK),
    'disabled': (None, INK_GREYED),
}
TOGGLE_STATES = {
    'normal': (PLATE_FRAME, INK),
    'pressed': (PLATE_PRESSED, INK_PRESSED),
    'hover': (PLATE_HOVER, INK),
}
PLAIN_STATES = {'normal': (None, INK)}

SLOT_MACROS = {'normal': 'IDP_SLOT_NORMAL', 'pressed': 'IDP_SLOT_PRESSED', 'hover': 'IDP_SLOT_HOVER',
               'disabled': 'IDP_SLOT_DISABLED'}

WIDE = ((211, 38), (264, 48), (317, 57))
SQUARE = ((28, 28), (35, 35), (42, 42))
BRUSH = ((57, 23), (71, 29), (86, 35))


class Image:
    """One button or list image: its sizes per step, its glyph and where the glyph sits.

    glyph_x is the glyph's left edge in pixels at 100 % (scaled for the other steps); None centres it. ids is either
    the name of a base macro (id = base + step * IDP_STEP_STRIDE + slot) or, per state, three macro names.
    """

    def __init__(self, name, ids, sizes, glyph, states, glyph_x=None, fit=False):
        self.name, self.ids, self.sizes, self.glyph = name, ids, sizes, glyph
        self.states, self.glyph_x, self.fit = states, glyph_x, fit


def _states(table, names):
    return {n: table[n] for n in names}


BUTTON = ('normal', 'pressed', 'hover')
WITH_GREYED = ('normal', 'pressed', 'hover', 'disabled')

IMAGES = [
    Image('edge', {'normal': ('IDP_EDGE_NORMAL_100', 'IDP_EDGE_NORMAL_125', 'IDP_EDGE_NORMAL_150'),
                   'pressed': ('IDP_EDGE_PRESSED_100', 'IDP_EDGE_PRESSED_125', 'IDP_EDGE_PRESSED_150'),
                   'hover': ('IDP_EDGE_HOVER_100', 'IDP_EDGE_HOVER_125', 'IDP_EDGE_HOVER_150')},
          ((260, 38), (325, 48), (390, 58)), 'edge', TOGGLE_STATES, glyph_x=7),
    Image('back-wide', 'IDP_BACK_WIDE', WIDE, 'back', _states(TOOLBAR_STATES, WITH_GREYED), glyph_x=9),
    Image('back-narrow', 'IDP_BACK_NARROW', ((65, 38), (80, 48), (97, 57)), 'back',
          _states(TOOLBAR_STATES, WITH_GREYED)),
    Image('save-wide', 'IDP_SAVE_WIDE', WIDE, 'save', _states(TOOLBAR_STATES, BUTTON), glyph_x=5),
    Image('save-narrow', 'IDP_SAVE_NARROW', ((40, 38), (50, 48), (60, 57)), 'save', _states(TOOLBAR_STATES, BUTTON)),
    Image('copy-wide', 'IDP_COPY_WIDE', WIDE, 'copy', _states(TOOLBAR_STATES, BUTTON), glyph_x=4),
    Image('copy-narrow', 'IDP_COPY_NARROW', ((40, 38), (50, 48), (60, 57)), 'copy', _states(TOOLBAR_STATES, BUTTON)),
    Image('send-wide', 'IDP_SEND_WIDE', WIDE, 'send', _states(TOOLBAR_STATES, BUTTON), glyph_x=4),
    Image('send-narrow', 'IDP_SEND_NARROW', ((40, 38), (50, 48), (60, 57)), 'send', _states(TOOLBAR_STATES, BUTTON)),
    Image('zoom-in', 'IDP_ZOOM_IN', SQUARE, 'zoom-in', _states(TOOLBAR_STATES, BUTTON)),
    Image('zoom-out', 'IDP_ZOOM_OUT', SQUARE, 'zoom-out', _states(TOOLBAR_STATES, BUTTON)),
    Image('settings', 'IDP_SETTINGS', SQUARE, 'settings', _states(TOOLBAR_STATES, BUTTON)),
    Image('add-area', 'IDP_ADD_AREA', BRUSH, 'add-area', _states(TOOLBAR_STATES, BUTTON)),
    Image('remove-area', 'IDP_REMOVE_AREA', BRUSH, 'remove-area', _states(TOOLBAR_STATES, BUTTON)),
    Image('undo', 'IDP_UNDO', ((28, 23), (35, 29), (42, 35)), 'undo', _states(TOOLBAR_STATES, WITH_GREYED)),
    Image('marker', {'normal': 'IDP_LIST_MARKER'}, ((18, 18), (23, 23), (27, 27)), 'marker', PLAIN_STATES, fit=True),
    Image('shape-rectangle', {'normal': 'IDP_LIST_RECTANGLE'}, ((32, 28), (40, 35), (48, 42)), 'shape-rectangle',
          PLAIN_STATES),
    Image('shape-ellipse', {'normal': 'IDP_LIST_ELLIPSE'}, ((32, 28), (40, 35), (48, 42)), 'shape-ellipse',
          PLAIN_STATES),
    Image('shape-free', {'normal': 'IDP_LIST_FREE_FORM'}, ((32, 28), (40, 35), (48, 42)), 'shape-free', PLAIN_STATES),
]


# ---------------------------------------------------------------------------------------------------------------
# Resource ids


def read_header(path=HEADER):
    macros = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'\s*#define\s+(ID[A-Z0-9_]+)\s+(\d+)\b', line)
            if m:
                macros[m.group(1)] = int(m.group(2))
    return macros


def resource_id(macros, image, state, step):
    ids = image.ids
    if isinstance(ids, str):
        return macros[ids] + step * macros['IDP_STEP_STRIDE'] + macros[SLOT_MACROS[state]]
    entry = ids[state]
    if isinstance(entry, str):
        return macros[entry] + step * macros['IDP_STEP_STRIDE']
    return macros[entry[step]]


def all_images(macros):
    """Yields (image, state, step, file name, resource id) for every PNG the program embeds."""
    seen = {}
    for image in IMAGES:
        for state in image.states:
            for step, (percent, _) in enumerate(STEPS):
                rid = resource_id(macros, image, state, step)
                name = '%s_%s_%d.png' % (image.name, state, percent)
                if rid in seen:
                    raise SystemExit('images.py: id %d used by %s and %s' % (rid, seen[rid], name))
                seen[rid] = name
                yield image, state, step, name, rid


# ---------------------------------------------------------------------------------------------------------------
# Hinting


def q(tag):
    return '{%s}%s' % (SVG_NS, tag)


def fmt(v):
    s = ('%.3f' % v).rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def round_half_up(v):
    return math.floor(v + 0.5)


def snap(v, width):
    """Puts v on the pixel grid for a stroke of the given whole-pixel width (0 for a fill)."""
    if width % 2 == 1:
        return math.floor(v) + 0.5
    return float(round_half_up(v))


PRESENTATION = ('fill', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin', 'stroke-dasharray',
                'fill-opacity', 'stroke-opacity', 'fill-rule', 'opacity', 'data-px', 'data-snap')
PATH_ARGS = {'M': 2, 'L': 2, 'T': 2, 'H': 1, 'V': 1, 'C': 6, 'S': 4, 'Q': 4, 'A': 7, 'Z': 0}


class Hinter:
    def __init__(self, scale, step, ox, oy):
        self.s, self.step, self.ox, self.oy = scale, step, ox, oy

    def px_width(self, attrs):
        if attrs.get('stroke', 'none') == 'none':
            return 0
        if 'data-px' in attrs:
            return int(attrs['data-px'].split()[self.step])
        return max(1, round_half_up(float(attrs.get('stroke-width', '1')) * self.s))

    def x(self, v, w, hint):
        p = self.ox + float(v) * self.s
        return snap(p, w) if hint else p

    def y(self, v, w, hint):
        p = self.oy + float(v) * self.s
        return snap(p, w) if hint else p

    def length(self, v, hint):
        p = float(v) * self.s
        return float(round_half_up(p)) if hint else p

    def path(self, d, w, hint):
        tokens = re.findall(r'[A-Za-z]|-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?', d)
        out, i, cmd = [], 0, None
        while i < len(tokens):
            if tokens[i].isalpha():
                cmd = tokens[i]
                if cmd not in PATH_ARGS:
                    raise SystemExit('images.py: only absolute path commands are supported, found %r' % cmd)
                out.append(cmd)
                i += 1
                if cmd == 'Z':
                    continue
            n = PATH_ARGS[cmd]
            args = [float(t) for t in tokens[i:i + n]]
            i += n
            if cmd in 'MLT':
                args = [self.x(args[0], w, hint), self.y(args[1], w, hint)]
            elif cmd == 'H':
                args = [self.x(args[0], w, hint)]
            elif cmd == 'V':
                args = [self.y(args[0], w, hint)]
            elif cmd in 'CSQ':
                pts = [(self.x(args[k], w, False), self.y(args[k + 1], w, False)) for k in range(0, n - 2, 2)]
                pts.append((self.x(args[-2], w, hint), self.y(args[-1], w, hint)))
                args = [c for p in pts for c in p]
            elif cmd == 'A':
                args = [args[0] * self.s, args[1] * self.s, args[2], args[3], args[4],
                        self.x(args[5], w, hint), self.y(args[6], w, hint)]
            out.append(' '.join(fmt(a) for a in args))
        return ' '.join(out)

    def element(self, el, inherited):
        attrs = dict(inherited)
        attrs.update({k: v for k, v in el.attrib.items() if k in PRESENTATION})
        tag = el.tag.replace('{%s}' % SVG_NS, '')
        if tag == 'g':
            if 'transform' in el.attrib:
                raise SystemExit('images.py: transforms are not supported in glyphs')
            return [e for child in el for e in self.element(child, attrs)]
        if tag in ('title', 'desc', 'defs'):
            return []
        w = self.px_width(attrs)
        hint = attrs.get('data-snap') != 'no'
        g = {}
        if tag == 'path':
            g['d'] = self.path(el.get('d'), w, hint)
        elif tag == 'line':
            g = {'x1': self.x(el.get('x1'), w, hint), 'y1': self.y(el.get('y1'), w, hint),
                 'x2': self.x(el.get('x2'), w, hint), 'y2': self.y(el.get('y2'), w, hint)}
        elif tag in ('polyline', 'polygon'):
            nums = [float(t) for t in re.findall(r'-?(?:\d+\.?\d*|\.\d+)', el.get('points'))]
            g['points'] = ' '.join('%s,%s' % (fmt(self.x(nums[k], w, hint)), fmt(self.y(nums[k + 1], w, hint)))
                                   for k in range(0, len(nums), 2))
        elif tag == 'rect':
            g = {'x': self.x(el.get('x', 0), w, hint), 'y': self.y(el.get('y', 0), w, hint),
                 'width': self.length(el.get('width'), hint), 'height': self.length(el.get('height'), hint)}
            for r in ('rx', 'ry'):
                if el.get(r):
                    g[r] = float(el.get(r)) * self.s
        elif tag == 'circle':
            g = {'cx': self.x(el.get('cx'), w, hint), 'cy': self.y(el.get('cy'), w, hint),
                 'r': self.length(el.get('r'), hint)}
        elif tag == 'ellipse':
            g = {'cx': self.x(el.get('cx'), w, hint), 'cy': self.y(el.get('cy'), w, hint),
                 'rx': self.length(el.get('rx'), hint), 'ry': self.length(el.get('ry'), hint)}
        else:
            raise SystemExit('images.py: unsupported glyph element <%s>' % tag)
        out = ET.Element(q(tag), {k: (fmt(v) if isinstance(v, float) else v) for k, v in g.items()})
        for k, v in attrs.items():
            if k.startswith('data-') or k == 'stroke-width':
                continue
            if k == 'stroke-dasharray':
                v = ' '.join(fmt(float(t) * self.s) for t in v.replace(',', ' ').split())
            out.set(k, v)
        if w:
            out.set('stroke-width', str(w))
        return [out]


def load_glyph(name):
    root = ET.parse(os.path.join(GLYPHS, name + '.svg')).getroot()
    vb = [float(t) for t in root.get('viewBox').split()]
    inherited = {k: v for k, v in root.attrib.items() if k in PRESENTATION}
    return root, vb[2], vb[3], inherited


def build_svg(image, state, step):
    percent, scale = STEPS[step]
    width, height = image.sizes[step]
    plate, ink = image.states[state]
    root, gw, gh, inherited = load_glyph(image.glyph)
    if image.fit:
        scale = min(width / gw, height / gh)
    ox = round_half_up(image.glyph_x * scale) if image.glyph_x is not None else round_half_up((width - gw * scale) / 2)
    oy = round_half_up((height - gh * scale) / 2)

    svg = ET.Element(q('svg'), {'width': str(width), 'height': str(height), 'viewBox': '0 0 %d %d' % (width, height)})
    if plate:
        radius = round_half_up(2 * scale)
        ET.SubElement(svg, q('rect'), {'x': '0.5', 'y': '0.5', 'width': str(width - 1), 'height': str(height - 1),
                                       'rx': str(radius), 'fill': plate[0], 'stroke': plate[1], 'stroke-width': '1'})
    group = ET.SubElement(svg, q('g'), {'color': ink})
    hinter = Hinter(scale, step, ox, oy)
    for child in root:
        group.extend(hinter.element(child, inherited))
    return ET.tostring(svg, encoding='unicode')


# ---------------------------------------------------------------------------------------------------------------
# Commands


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def inputs():
    files = [os.path.abspath(__file__), HEADER, APP_ICON]
    files += sorted(os.path.join(GLYPHS, f) for f in os.listdir(GLYPHS) if f.endswith('.svg'))
    return files


def outputs(out, icon):
    files = [os.path.join(out, name) for _, _, _, name, _ in all_images(read_header())]
    if icon:
        files.append(os.path.join(out, ICON_FILE))
    return files


def write_rc(path, out, icon):
    macros = read_header()
    lines = ['// Generated by snipora/res/images/images.py from ImageIds.h; do not edit.', '']
    if icon:
        lines.append('%d ICON "%s"' % (macros['IDI_SNIPORA'], os.path.join(out, ICON_FILE)))
        if 'IDI_NOTICE' in macros:
            # The notices' large icon is the application icon too.
            lines.append('%d ICON "%s"' % (macros['IDI_NOTICE'], os.path.join(out, ICON_FILE)))
    for image, state, step, name, rid in all_images(macros):
        lines.append('%d PNG "%s"' % (rid, os.path.join(out, name)))
    write_if_changed(path, '\n'.join(lines) + '\n')


def run(cmd):
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SystemExit('images.py: %s failed: %s' % (' '.join(cmd), result.stderr.strip()))


def render(out, icon, rsvg, convert, svg_only=False):
    svg_dir = os.path.join(out, 'svg')
    os.makedirs(svg_dir, exist_ok=True)
    jobs = []
    for image, state, step, name, _ in all_images(read_header()):
        svg_path = os.path.join(svg_dir, name[:-4] + '.svg')
        write_if_changed(svg_path, build_svg(image, state, step))
        jobs.append([rsvg, '--format=png', '-o', os.path.join(out, name), svg_path])
    icon_pngs = []
    if icon:
        for size in ICON_SIZES:
            png = os.path.join(svg_dir, 'app-icon-%d.png' % size)
            jobs.append([rsvg, '--format=png', '-w', str(size), '-h', str(size), '-o', png, APP_ICON])
            icon_pngs.append(png)
    if svg_only:
        return
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        list(pool.map(run, jobs))
    if icon:
        run([convert] + icon_pngs + [os.path.join(out, ICON_FILE)])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--out', help='folder of the rendered images')
    ap.add_argument('--icon', action='store_true', help='also build the application icon')
    ap.add_argument('--list-inputs', action='store_true')
    ap.add_argument('--list-outputs', action='store_true')
    ap.add_argument('--rc', help='write the resource script to this file')
    ap.add_argument('--render', action='store_true')
    ap.add_argument('--svg-only', action='store_true')
    ap.add_argument('--rsvg', default='rsvg-convert')
    ap.add_argument('--convert', default='convert')
    args = ap.parse_args()
    out = os.path.abspath(args.out) if args.out else None
    if args.list_inputs:
        print(';'.join(inputs()))
    if args.list_outputs:
        print(';'.join(outputs(out, args.icon)))
    if args.rc:
        write_rc(args.rc, out, args.icon)
    if args.render or args.svg_only:
        render(out, args.icon, args.rsvg, args.convert, args.svg_only)


if __name__ == '__main__':
    sys.exit(main())
