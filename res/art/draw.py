# Draws the program's pictures as SVG files (res/art/*.svg); run it after a change:
#   python3 res/art/draw.py
import os
OUT = os.path.dirname(os.path.abspath(__file__))
INK = '#1d232b'
FONT = "font-family=\"DejaVu Sans\" font-weight=\"bold\""

def svg(w, h, body, defs=''):
    d = f'<defs>{defs}</defs>\n' if defs else ''
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{d}{body}</svg>\n')

def write(name, text):
    with open(os.path.join(OUT, name + '.svg'), 'w') as f:
        f.write(text)

# Shared gradients ---------------------------------------------------------
def disc_defs(p):
    return (f'<radialGradient id="{p}silver" cx="0.42" cy="0.38" r="0.75">'
            '<stop offset="0" stop-color="#ffffff"/><stop offset="0.55" stop-color="#e6eaf0"/>'
            '<stop offset="1" stop-color="#b9c3cf"/></radialGradient>'
            f'<linearGradient id="{p}sheen" x1="0" y1="0" x2="1" y2="1">'
            '<stop offset="0" stop-color="#8fd3ff" stop-opacity="0.55"/>'
            '<stop offset="0.5" stop-color="#f7b6e0" stop-opacity="0.35"/>'
            '<stop offset="1" stop-color="#ffe58a" stop-opacity="0.55"/></linearGradient>')

def folder_defs(p):
    return (f'<linearGradient id="{p}folder" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#ffd572"/><stop offset="1" stop-color="#f0a92a"/></linearGradient>'
            f'<linearGradient id="{p}folderback" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#e9a83a"/><stop offset="1" stop-color="#c98515"/></linearGradient>')

def disc(cx, cy, r, p='a', stroke='#7d8a9a'):
    hub = r * 0.30
    hole = r * 0.12
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#{p}silver)" stroke="{stroke}" stroke-width="1"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{r*0.93}" fill="url(#{p}sheen)"/>'
            f'<path d="M {cx - r*0.62} {cy - r*0.30} A {r*0.7} {r*0.7} 0 0 1 {cx - r*0.18} {cy - r*0.66}" '
            f'fill="none" stroke="#ffffff" stroke-width="{max(1, r*0.08):.2f}" stroke-opacity="0.9" stroke-linecap="round"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{hub}" fill="#eef1f5" stroke="#9aa6b4" stroke-width="0.8"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{hole}" fill="#ffffff" stroke="#7d8a9a" stroke-width="0.8"/>')

def folder(x, y, w, h, p='a', open_=False):
    tab = w * 0.38
    back = (f'<path d="M {x} {y+3} q 0 -3 3 -3 h {tab-6} l 4 4 h {w-tab-1} q 3 0 3 3 v {h-7} '
            f'q 0 3 -3 3 h {-(w-6)} q -3 0 -3 -3 z" fill="url(#{p}folderback)" stroke="#a86f12" stroke-width="1"/>')
    if open_:
        front = (f'<path d="M {x+w*0.12} {y+h*0.38} h {w*0.88+2} l {-w*0.12} {h*0.62-3} q -0.6 3 -3.5 3 '
                 f'h {-(w*0.88-6)} q -3 0 -3.5 -3 z" fill="url(#{p}folder)" stroke="#a86f12" stroke-width="1"/>')
    else:
        front = (f'<path d="M {x} {y+h*0.30+3} q 0 -3 3 -3 h {w-6} q 3 0 3 3 v {h*0.70-6} '
                 f'q 0 3 -3 3 h {-(w-6)} q -3 0 -3 -3 z" fill="url(#{p}folder)" stroke="#a86f12" stroke-width="1"/>')
    return back, front

def document(x, y, w, h, lines=True):
    fold = w * 0.28
    s = (f'<path d="M {x} {y} h {w-fold} l {fold} {fold} v {h-fold} h {-w} z" fill="#ffffff" stroke="#7d8a9a" stroke-width="1"/>'
         f'<path d="M {x+w-fold} {y} v {fold} h {fold}" fill="#e6eaf0" stroke="#7d8a9a" stroke-width="1"/>')
    if lines:
        ly = y + fold + 2
        while ly < y + h - 2:
            s += f'<line x1="{x+2.5}" y1="{ly}" x2="{x+w-2.5}" y2="{ly}" stroke="#9fb4cc" stroke-width="1"/>'
            ly += 3
    return s

def note(x, y, s, color='#2f6fd0'):
    # A beamed pair of eighth notes, s = height.
    k = s / 20.0
    return (f'<g transform="translate({x},{y}) scale({k})">'
            f'<path d="M 6 4 L 18 1 L 18 15" fill="none" stroke="{color}" stroke-width="2.4" stroke-linejoin="round"/>'
            f'<path d="M 6 4 L 6 17" fill="none" stroke="{color}" stroke-width="2.4"/>'
            f'<path d="M 6 4 L 18 1 L 18 4.5 L 6 7.5 z" fill="{color}"/>'
            f'<ellipse cx="3.6" cy="17.2" rx="3.6" ry="2.7" fill="{color}" transform="rotate(-20 3.6 17.2)"/>'
            f'<ellipse cx="15.6" cy="15.2" rx="3.6" ry="2.7" fill="{color}" transform="rotate(-20 15.6 15.2)"/>'
            '</g>')

def arrow_right(x, y, w, color=INK):
    # A bold chevron arrow centred vertically on y.
    return (f'<path d="M {x} {y-2.5} h {w-7} v -4.5 l 7.5 7 l -7.5 7 v -4.5 h {-(w-7)} z" fill="{color}"/>')

def hover_plate(w, h):
    return (f'<g class="hover" opacity="0"><rect x="1.5" y="1.5" width="{w-3}" height="{h-3}" rx="7" ry="7" '
            f'fill="#e4efff" stroke="#8fb8ef" stroke-width="1"/></g>')

def text(x, y, size, s, anchor='start', color=INK):
    return f'<text x="{x}" y="{y}" {FONT} font-size="{size}" fill="{color}" text-anchor="{anchor}">{s}</text>'

# Job-type pictures (139 x 62): what goes onto the disc --------------------
W, H = 139, 62
DISC = lambda: disc(110, 31, 23, 'a')

def job(name, source):
    body = hover_plate(W, H) + source + arrow_right(60, 31, 20) + DISC()
    write(name, svg(W, H, body, disc_defs('a') + folder_defs('a')))

back, front = folder(8, 12, 44, 38)
job('job_data', back + document(14, 6, 18, 24) + document(24, 9, 18, 24) + front)
back, front = folder(8, 12, 44, 38)
job('job_audio', back + document(18, 6, 22, 24, lines=False) + note(21, 8, 18) + front)
back, front = folder(8, 12, 44, 38)
job('job_image', back + disc(30, 17, 13, 'a') + front)
# Print only: a disc printer with a printed disc on its tray.
printer = ('<linearGradient id="pbody" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#f3f5f8"/>'
           '<stop offset="1" stop-color="#c4ccd6"/></linearGradient>'
           '<linearGradient id="plabel" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#ff8a3d"/>'
           '<stop offset="1" stop-color="#d93a7a"/></linearGradient>')
pr = ('<rect x="6" y="12" width="50" height="30" rx="4" fill="url(#pbody)" stroke="#6f7c8c" stroke-width="1"/>'
      '<rect x="11" y="17" width="40" height="5" rx="2" fill="#2b3440"/>'
      '<circle cx="48" cy="35" r="2" fill="#3fbf5f"/>'
      '<path d="M 10 42 h 42 l 3 9 h -48 z" fill="#dfe4ea" stroke="#6f7c8c" stroke-width="1"/>'
      '<ellipse cx="31" cy="46.5" rx="13" ry="3.6" fill="url(#plabel)" stroke="#8c3d5a" stroke-width="0.8"/>'
      '<ellipse cx="31" cy="46.5" rx="3" ry="0.9" fill="#ffffff"/>')
body = hover_plate(W, H) + pr + arrow_right(60, 31, 20) + disc(110, 31, 23, 'a')
# the disc on the right shows the printed label
body += ('<circle cx="110" cy="31" r="17" fill="url(#plabel)" opacity="0.85"/>'
         '<circle cx="110" cy="31" r="6.9" fill="#eef1f5" stroke="#9aa6b4" stroke-width="0.8"/>'
         '<circle cx="110" cy="31" r="2.8" fill="#ffffff" stroke="#7d8a9a" stroke-width="0.8"/>')
write('job_print', svg(W, H, body, disc_defs('a') + printer))
# Open a saved job: an opening folder with a job sheet rising out of it.
back, front = folder(40, 16, 58, 42, open_=True)
job_sheet = (document(56, 4, 26, 32, lines=False) +
             text(69, 25, 9, 'qjb', 'middle', '#2f6fd0'))
rays = ''.join(f'<path d="M {x1} {y1} L {x2} {y2}" stroke="{INK}" stroke-width="2.2" stroke-linecap="round"/>'
               for x1, y1, x2, y2 in ((50, 12, 45, 7), (88, 12, 93, 7), (47, 22, 41, 21), (91, 22, 97, 21)))
body = hover_plate(W, H) + back + job_sheet + front + rays
write('job_open', svg(W, H, body, folder_defs('a')))

# Word buttons -------------------------------------------------------------
def circle_arrow(cx, cy, r, direction):
    d = 1 if direction == 'right' else -1
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="{INK}" stroke-width="2.2"/>'
            f'<path d="M {cx - d*r*0.42} {cy} h {d*r*0.9} M {cx + d*r*0.05} {cy - r*0.45} l {d*r*0.45} {r*0.45} l {-d*r*0.45} {r*0.45}" '
            f'fill="none" stroke="{INK}" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>')

write('word_back', svg(90, 41, circle_arrow(19, 20.5, 12, 'left') + text(37, 26.5, 16, 'Back')))
write('word_next', svg(90, 41, text(8, 26.5, 16, 'Next') + circle_arrow(70, 20.5, 12, 'right')))

def two_lines(x, a, b, size=13, y1=18, y2=33):
    return text(x, y1, size, a) + text(x, y2, size, b)

# Set Options: three sliders.
sliders = ''.join(
    f'<line x1="7" y1="{y}" x2="29" y2="{y}" stroke="{INK}" stroke-width="2" stroke-linecap="round"/>'
    f'<rect x="{k-3}" y="{y-4}" width="6" height="8" rx="1.5" fill="#ffffff" stroke="{INK}" stroke-width="1.8"/>'
    for y, k in ((11, 12), (20.5, 23), (30, 16)))
write('word_options', svg(90, 41, sliders + two_lines(35, 'Set', 'Options', 12.5)))

# Get Status: a small stack of discs.
stack = ''
for i, (cx, cy) in enumerate(((14, 26), (18, 20), (22, 14))):
    stack += disc(cx, cy, 10, 'a')
write('word_status', svg(93, 40, stack + two_lines(37, 'Get', 'Status', 12.5), disc_defs('a')))

# New Job: a disc with a plus badge.
badge = (f'<circle cx="27" cy="11" r="7" fill="#ffffff" stroke="{INK}" stroke-width="2"/>'
         f'<path d="M 27 7.5 v 7 M 23.5 11 h 7" stroke="{INK}" stroke-width="2.2" stroke-linecap="round"/>')
write('word_newjob', svg(90, 41, disc(17, 22, 13, 'a') + badge + two_lines(38, 'New', 'Job', 13),
                         disc_defs('a')))

# Burn: a disc with a flame.
flame = ('<linearGradient id="flame" x1="0" y1="1" x2="0" y2="0"><stop offset="0" stop-color="#e8431b"/>'
         '<stop offset="0.6" stop-color="#ff9a1f"/><stop offset="1" stop-color="#ffd34d"/></linearGradient>')
fl = ('<path d="M 38 30 c -7 0 -10 -5 -8 -11 c 1 3 3 4 4 4 c -1 -6 2 -11 7 -14 c -1 4 1 7 3 9 '
      'c 1 -2 1 -4 0 -6 c 5 4 6 10 3 14 c -2 3 -5 4 -9 4 z" fill="url(#flame)" stroke="#b5300f" stroke-width="0.8"/>')
write('word_go', svg(130, 42, disc(21, 23, 16, 'a') + fl + text(56, 28, 18, 'Burn!'),
                     disc_defs('a') + flame))

# Print: a disc printer front.
pf = ('<rect x="5" y="9" width="34" height="20" rx="3" fill="url(#pbody)" stroke="#6f7c8c" stroke-width="1"/>'
      '<rect x="9" y="13" width="26" height="4" rx="1.5" fill="#2b3440"/>'
      '<path d="M 8 29 h 28 l 2 6 h -32 z" fill="#dfe4ea" stroke="#6f7c8c" stroke-width="1"/>'
      '<ellipse cx="22" cy="32" rx="9" ry="2.4" fill="url(#plabel)"/>')
write('word_print', svg(130, 42, pf + text(48, 28, 18, 'Print!'), printer))

# Save: a job file with a down arrow into it.
sv = (document(8, 8, 24, 32, lines=False) +
      f'<path d="M 20 14 v 14 M 14 23 l 6 6 l 6 -6" fill="none" stroke="{INK}" stroke-width="2.6" '
      'stroke-linecap="round" stroke-linejoin="round"/>')
write('word_save', svg(105, 50, sv + text(40, 31, 17, 'Save')))

# Browse: an open folder.
back, front = folder(29, 5, 39, 30, 'a', open_=True)
write('word_browse', svg(97, 54, back + document(38, 1, 17, 21) + front +
                         text(48.5, 50, 13, 'Browse...', 'middle'), folder_defs('a')))

# Design a label: a disc with a pencil.
pencil = (f'<g transform="rotate(-40 26 18)"><rect x="16" y="15" width="20" height="6" rx="1" fill="#ffcf4a" stroke="{INK}" stroke-width="1.4"/>'
          f'<path d="M 16 15 l -6 3 l 6 3 z" fill="#f3d9b0" stroke="{INK}" stroke-width="1.4" stroke-linejoin="round"/>'
          f'<path d="M 12 17 l -2 1 l 2 1 z" fill="{INK}"/></g>')
write('word_design', svg(96, 39, disc(17, 21, 14, 'a') + pencil + two_lines(38, 'Design', 'Label', 12, 17, 31),
                         disc_defs('a')))

# Word pictures under the job buttons and over the server frame ------------
def label(name, w, h, s, size):
    write(name, svg(w, h, text(w / 2, h / 2 + size * 0.36, size, s, 'middle')))

label('label_data', 98, 25, 'Data Job', 15)
label('label_audio', 106, 23, 'Audio Job', 15)
label('label_image', 147, 29, 'Image Job', 16)
label('label_print', 147, 29, 'Print Job', 16)
label('label_open', 108, 24, 'Open Job', 15)
write('label_server', svg(64, 19, text(2, 14, 13, 'Server')))

# The maker's logo (130 x 38) ---------------------------------------------
logo_defs = ('<linearGradient id="mark" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#3aa0ff"/>'
             '<stop offset="1" stop-color="#1f4fae"/></linearGradient>')
mark = ('<circle cx="19" cy="19" r="15" fill="url(#mark)"/>'
        '<circle cx="19" cy="19" r="9.5" fill="none" stroke="#ffffff" stroke-width="3" stroke-dasharray="44 16"/>'
        '<circle cx="19" cy="19" r="3" fill="#ffffff"/>')
write('logo', svg(130, 38, mark + text(40, 25, 17, 'Corvane', color='#1e2f58'), logo_defs))

# Splash (466 x 245) --------------------------------------------------------
sp_defs = (disc_defs('s') +
           '<linearGradient id="sky" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#0e2748"/>'
           '<stop offset="1" stop-color="#1d5b9c"/></linearGradient>'
           '<radialGradient id="glow" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#6cc0ff" stop-opacity="0.45"/>'
           '<stop offset="1" stop-color="#6cc0ff" stop-opacity="0"/></radialGradient>')
sp = ('<rect width="466" height="245" fill="url(#sky)"/>'
      '<circle cx="398" cy="118" r="150" fill="url(#glow)"/>'
      + disc(398, 118, 110, 's', stroke='#c9d3df') +
      ''.join(f'<circle cx="398" cy="118" r="{r}" fill="none" stroke="#8a98aa" stroke-opacity="0.25"/>'
              for r in (48, 62, 76, 90, 102)) +
      '<rect x="0" y="205" width="466" height="40" fill="#0a1b33" fill-opacity="0.55"/>'
      '<line x1="0" y1="205" x2="466" y2="205" stroke="#5fb2ff" stroke-opacity="0.6"/>'
      + text(28, 84, 40, 'Varnix', color='#ffffff') +
      text(30, 116, 22, 'Client', color='#9fd0ff') +
      '<text x="30" y="146" font-family="DejaVu Sans" font-size="12" fill="#d8e6f5">'
      'Disc publishing for the Varnix Server</text>'
      + mark.replace('cx="19" cy="19"', 'cx="44" cy="225"').replace('r="15"', 'r="11"')
            .replace('r="9.5"', 'r="7"').replace('stroke-width="3"', 'stroke-width="2.2"')
            .replace('r="3"', 'r="2.2"').replace('44 16', '32 12') +
      text(62, 230, 14, 'Corvane', color='#ffffff') +
      '<text x="440" y="230" font-family="DejaVu Sans" font-size="11" '
      'fill="#bcd3ea" text-anchor="end">Version @VERSION@</text>')
write('splash', svg(466, 245, sp, sp_defs + logo_defs))

# Program icon (square) ----------------------------------------------------
ic_defs = disc_defs('i') + ('<linearGradient id="tile" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3d8ff0"/>'
                            '<stop offset="1" stop-color="#174ea6"/></linearGradient>')
ic = ('<rect x="1" y="1" width="46" height="46" rx="9" fill="url(#tile)" stroke="#123f86" stroke-width="1"/>'
      + disc(24, 24, 18, 'i', stroke='#0f356f') +
      '<path d="M 16 17 L 24 33 L 32 17" fill="none" stroke="#174ea6" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>')
write('icon', svg(48, 48, ic, ic_defs))

# Job file icon (the desktop's picture for a saved job) ---------------------
jf_defs = disc_defs('j') + ('<linearGradient id="page" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff"/>'
                            '<stop offset="1" stop-color="#e3e9f1"/></linearGradient>')
jf = ('<path d="M 8.5 1.5 h 21 l 11 11 v 34 h -32 z" fill="url(#page)" stroke="#5f6f82" stroke-width="1"/>'
      '<path d="M 29.5 1.5 v 11 h 11" fill="#d3dce7" stroke="#5f6f82" stroke-width="1" stroke-linejoin="round"/>'
      '<path d="M 13 7.5 h 12 M 13 11.5 h 12" stroke="#7f9cc0" stroke-width="1.5"/>'
      + disc(24.5, 30, 12, 'j', stroke='#0f356f') +
      '<path d="M 19.5 25.5 L 24.5 35.5 L 29.5 25.5" fill="none" stroke="#174ea6" stroke-width="2.8" '
      'stroke-linecap="round" stroke-linejoin="round"/>')
write('job_file', svg(48, 48, jf, jf_defs))

# Image list 133: document, folder, musical note (16 x 16 each) ------------
li = ('<path d="M 2.5 0.5 h 7 l 4 4 v 11 h -11 z" fill="#ffffff" stroke="#5f6f82"/>'
      '<path d="M 9.5 0.5 v 4 h 4" fill="#dfe6ee" stroke="#5f6f82"/>'
      '<path d="M 4.5 7.5 h 7 M 4.5 9.5 h 7 M 4.5 11.5 h 7 M 4.5 13.5 h 5" stroke="#7f9cc0"/>'
      '<path d="M 16.5 3.5 h 5 l 1.5 1.5 h 7.5 v 9.5 h -14 z" fill="#e4a63a" stroke="#9a6510"/>'
      '<path d="M 16.5 6.5 h 14 v 8 h -14 z" fill="#ffd36b" stroke="#9a6510"/>'
      '<ellipse cx="37.5" cy="12.5" rx="3.2" ry="2.4" fill="#2f6fd0" transform="rotate(-20 37.5 12.5)"/>'
      '<path d="M 40 12 V 1.5" stroke="#2f6fd0" stroke-width="1.6"/>'
      '<path d="M 40.3 1.5 c 0.5 2.5 4.5 3.5 4 7.5 c -0.6 -2.2 -2.2 -3 -4 -3.2 z" fill="#2f6fd0"/>')
write('list_icons', svg(48, 16, li))
print('ok')
