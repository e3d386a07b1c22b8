#!/usr/bin/env python3
"""Makes the game's music and sound effects from nothing but arithmetic.

    python3 tools/make_sounds.py [output folder, default assets/]

Writes "Inorganic substance.mp3" (a loopable piece in A minor, encoded with
lame), "bomb.wav", "selSnd.wav" and "entSnd.wav" (16-bit PCM, 44100 Hz).
Noise comes from seeded generators, so every run gives the same files.
"""

import array
import math
import operator
import os
import random
import subprocess
import sys
import tempfile
import wave

RATE = 44100
STEP = 5512            # a sixteenth note: 120 beats a minute, on whole samples
BAR = 16 * STEP
BARS = 32
LENGTH = BARS * BAR    # just over 64 s

# ---------------------------------------------------------------- helpers


def frequency(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def lowpass_coefficient(cutoff):
    return 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)


def envelope(i, length, attack, release):
    """Linear attack and release, in samples, around a held level of 1."""
    level = 1.0
    if i < attack:
        level = i / attack
    if i > length - release:
        level = min(level, max(0.0, (length - i) / release))
    return level


def write_wave(path, channels, samples):
    """samples: interleaved floats in -1..1, written as 16-bit PCM."""
    pcm = array.array("h", (int(round(max(-1.0, min(1.0, v)) * 32767)) for v in samples))
    if sys.byteorder != "little":
        pcm.byteswap()
    temporary = path + ".part"
    with wave.open(temporary, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(pcm.tobytes())
    os.replace(temporary, path)


def normalise(samples, peak):
    highest = max(abs(v) for v in samples)
    scale = peak / highest
    return [v * scale for v in samples]


# ------------------------------------------------------------ instruments
# Each returns a mono list of floats; the caches make a note that recurs
# cost one rendering.

_cache = {}


def cached(function):
    def wrapper(*args):
        key = (function.__name__,) + args
        if key not in _cache:
            _cache[key] = function(*args)
        return _cache[key]
    return wrapper


@cached
def pad_chord(notes, length, detune):
    """Detuned saws through a soft low-pass, slow in and out."""
    release = int(0.45 * RATE)
    total = length + release
    out = [0.0] * total
    a = lowpass_coefficient(1400.0)
    for n, note in enumerate(notes):
        f = frequency(note)
        steps = [f * (1.0 + detune) / RATE, f * (1.0 - detune) / RATE]
        phases = [0.13 * n, 0.57 + 0.07 * n]
        y = 0.0
        for i in range(total):
            x = 0.0
            for k in range(2):
                phases[k] += steps[k]
                if phases[k] >= 1.0:
                    phases[k] -= 1.0
                x += 2.0 * phases[k] - 1.0
            y += a * (x - y)
            out[i] += y * envelope(i, total, 0.35 * RATE, release)
    return out


@cached
def bass_note(note, length):
    """Saw and square with a closing filter, over a sine an octave down."""
    f = frequency(note)
    out = [0.0] * length
    phase = 0.0
    sub = 0.0
    y = 0.0
    for i in range(length):
        phase = (phase + f / RATE) % 1.0
        sub = (sub + 0.5 * f / RATE) % 1.0
        raw = 0.6 * (2.0 * phase - 1.0) + 0.4 * (1.0 if phase < 0.5 else -1.0)
        cutoff = 250.0 + 1500.0 * math.exp(-i / (0.07 * RATE))
        y += lowpass_coefficient(cutoff) * (raw - y)
        level = envelope(i, length, 0.004 * RATE, 0.02 * RATE) * (0.75 + 0.25 * math.exp(-i / (0.1 * RATE)))
        out[i] = (0.7 * y + 0.5 * math.sin(2.0 * math.pi * sub)) * level
    return out


@cached
def arp_note(note, length, brightness):
    """A narrow pulse plucked and fading."""
    f = frequency(note)
    a = lowpass_coefficient(brightness)
    out = [0.0] * length
    phase = 0.0
    y = 0.0
    for i in range(length):
        phase = (phase + f / RATE) % 1.0
        raw = 1.0 if phase < 0.25 else -0.33
        y += a * (raw - y)
        out[i] = y * math.exp(-i / (0.11 * RATE)) * envelope(i, length, 0.002 * RATE, 0.01 * RATE)
    return out


@cached
def lead_note(note, length):
    """Triangle with a little square, vibrato growing after the attack."""
    f = frequency(note)
    out = [0.0] * length
    phase = 0.0
    a = lowpass_coefficient(3200.0)
    y = 0.0
    for i in range(length):
        t = i / RATE
        depth = 0.005 * min(1.0, max(0.0, (t - 0.15) / 0.3))
        phase = (phase + f * (1.0 + depth * math.sin(2.0 * math.pi * 5.2 * t)) / RATE) % 1.0
        triangle = 4.0 * abs(phase - 0.5) - 1.0
        square = 1.0 if phase < 0.5 else -1.0
        y += a * (0.8 * triangle + 0.25 * square - y)
        out[i] = y * envelope(i, length, 0.02 * RATE, 0.09 * RATE)
    return out


@cached
def kick():
    length = int(0.42 * RATE)
    noise = random.Random(11)
    out = [0.0] * length
    phase = 0.0
    for i in range(length):
        t = i / RATE
        phase += (44.0 + 120.0 * math.exp(-t / 0.035)) / RATE
        click = noise.uniform(-1.0, 1.0) * math.exp(-t / 0.002) * 0.3
        out[i] = math.sin(2.0 * math.pi * phase) * math.exp(-t / 0.22) + click
    return out


@cached
def snare():
    length = int(0.3 * RATE)
    noise = random.Random(23)
    out = [0.0] * length
    phase = 0.0
    low = 0.0
    for i in range(length):
        t = i / RATE
        x = noise.uniform(-1.0, 1.0)
        low += 0.25 * (x - low)
        phase += 185.0 / RATE
        out[i] = (x - low) * 0.8 * math.exp(-t / 0.09) + math.sin(2.0 * math.pi * phase) * 0.6 * math.exp(-t / 0.045)
    return out


@cached
def hat(decay):
    length = int((decay * 6.0) * RATE)
    noise = random.Random(37)
    out = [0.0] * length
    low = 0.0
    for i in range(length):
        x = noise.uniform(-1.0, 1.0)
        low += 0.6 * (x - low)
        out[i] = (x - low) * math.exp(-i / (decay * RATE))
    return out


@cached
def cymbal():
    length = int(2.2 * RATE)
    noise = random.Random(41)
    out = [0.0] * length
    low = 0.0
    for i in range(length):
        x = noise.uniform(-1.0, 1.0)
        low += 0.45 * (x - low)
        out[i] = (x - low) * math.exp(-i / (0.55 * RATE)) * envelope(i, length, 0.001 * RATE, 0.2 * RATE)
    return out


# ---------------------------------------------------------------- the mix


class Mix:
    """Stereo buffers of the loop's length; whatever runs past the end comes
    in again at the start, so the loop has no seam."""

    def __init__(self):
        self.left = array.array("d", bytes(8 * LENGTH))
        self.right = array.array("d", bytes(8 * LENGTH))

    def add(self, sound, start, gain, pan=0.0):
        left_gain = gain * min(1.0, 1.0 - pan)
        right_gain = gain * min(1.0, 1.0 + pan)
        start %= LENGTH
        done = 0
        while done < len(sound):
            position = (start + done) % LENGTH
            count = min(len(sound) - done, LENGTH - position)
            part = sound[done:done + count]
            for buffer, g in ((self.left, left_gain), (self.right, right_gain)):
                if g == 0.0:
                    continue
                buffer[position:position + count] = array.array(
                    "d", map(operator.add, buffer[position:position + count], (v * g for v in part)))
            done += count

    def add_with_echo(self, sound, start, gain, pan):
        """A dotted-eighth echo bouncing between the sides."""
        for repeat in range(4):
            self.add(sound, start + repeat * 3 * STEP, gain * 0.38 ** repeat, pan if repeat % 2 == 0 else -pan)


CHORDS = {
    "Am": [57, 60, 64, 69],
    "F": [53, 57, 60, 65],
    "C": [55, 60, 64, 67],
    "G": [55, 59, 62, 67],
    "Dm": [57, 62, 65, 69],
    "E": [56, 59, 64, 68],
    "E7": [56, 59, 62, 64],
}
BASS_ROOT = {"Am": 45, "F": 41, "C": 48, "G": 43, "Dm": 38, "E": 40, "E7": 40}

# Four sections of eight bars: intro, full band, melody, breakdown and climb.
PROGRESSION = (
    ["Am", "F", "C", "G", "Am", "F", "G", "E"]
    + ["Am", "F", "C", "G", "Am", "F", "G", "E"]
    + ["Dm", "Am", "E", "Am", "Dm", "F", "E7", "E"]
    + ["F", "G", "Am", "Am", "F", "G", "E", "E"]
)

# The melody of the third section: (bar, step, length in steps, note).
MELODY = [
    (16, 0, 6, 74), (16, 6, 2, 76), (16, 8, 4, 77), (16, 12, 4, 76),
    (17, 0, 8, 72), (17, 8, 4, 69), (17, 12, 4, 72),
    (18, 0, 6, 71), (18, 6, 2, 72), (18, 8, 4, 74), (18, 12, 4, 68),
    (19, 0, 12, 69), (19, 12, 4, 64),
    (20, 0, 6, 74), (20, 6, 2, 76), (20, 8, 4, 77), (20, 12, 4, 81),
    (21, 0, 6, 77), (21, 6, 2, 79), (21, 8, 8, 81),
    (22, 0, 4, 80), (22, 4, 4, 76), (22, 8, 4, 74), (22, 12, 4, 71),
    (23, 0, 12, 68), (23, 12, 4, 71),
]

ARP_PATTERN = [0, 2, 1, 3, 2, 4, 3, 1, 0, 2, 1, 3, 4, 3, 2, 1]
BASS_EIGHTHS = [0, 0, 12, 0, 0, 7, 12, 0]


def place_pads(mix):
    for bar, chord in enumerate(PROGRESSION):
        notes = tuple(CHORDS[chord])
        gain = 0.055 if 24 <= bar < 28 else 0.045
        mix.add(pad_chord(notes, BAR, 0.0016), bar * BAR, gain, -0.35)
        mix.add(pad_chord(notes, BAR, 0.0023), bar * BAR, gain, 0.35)


def place_bass(mix):
    for bar, chord in enumerate(PROGRESSION):
        root = BASS_ROOT[chord]
        start = bar * BAR
        if bar < 8 or 24 <= bar < 28:
            for half in range(2):
                mix.add(bass_note(root, 7 * STEP), start + half * 8 * STEP, 0.26)
        elif bar == 31:
            for step in range(16):  # the climb back to the top
                mix.add(bass_note(root + (12 if step % 4 == 2 else 0), STEP - 300), start + step * STEP, 0.26)
        else:
            for eighth, interval in enumerate(BASS_EIGHTHS):
                mix.add(bass_note(root + interval, 2 * STEP - 600), start + eighth * 2 * STEP, 0.28)


def place_arpeggio(mix):
    for bar, chord in enumerate(PROGRESSION):
        if bar < 8:
            continue
        tones = CHORDS[chord] + [CHORDS[chord][0] + 12]
        brightness = 1500.0 if 24 <= bar < 28 else 3500.0
        gain = 0.07 if 16 <= bar < 24 else 0.09
        for step, index in enumerate(ARP_PATTERN):
            note = tones[index] + 12
            pan = 0.45 if step % 2 == 0 else -0.45
            mix.add_with_echo(arp_note(note, 2 * STEP, brightness), bar * BAR + step * STEP, gain, pan)


def place_melody(mix):
    for bar, step, steps, note in MELODY:
        mix.add_with_echo(lead_note(note, steps * STEP - 400), bar * BAR + step * STEP, 0.12, 0.1)


def place_drums(mix):
    for bar in range(BARS):
        start = bar * BAR
        kicks, snares, hats, open_hats = [], [], [], []
        if bar < 4:
            hats = [2, 6, 10, 14]
        elif bar < 8:
            kicks, hats = [0, 8], [2, 6, 10, 14]
        elif bar < 16:
            kicks, snares, hats = [0, 4, 8, 12], [4, 12], list(range(16))
            open_hats = [14] if bar % 2 == 1 else []
            if bar == 15:
                snares = [4, 12, 13, 14, 15]
        elif bar < 24:
            kicks, snares, hats = [0, 6, 8, 11], [4, 12], [0, 2, 4, 6, 8, 10, 12, 14, 15]
            open_hats = [10] if bar % 2 == 1 else []
        elif bar < 28:
            kicks, snares, hats = [0], [8], [0, 2, 4, 6, 8, 10, 12, 14]
        elif bar < 31:
            kicks, snares, hats = [0, 4, 8, 12], [4, 12], list(range(16))
        else:
            kicks, snares, hats = [0, 4, 8, 12], list(range(0, 16, 2)) + [13, 15], list(range(16))
        for step in kicks:
            mix.add(kick(), start + step * STEP, 0.62)
        for step in snares:
            rise = 0.6 + 0.4 * step / 15 if bar == 31 else 1.0
            mix.add(snare(), start + step * STEP, 0.3 * rise, -0.1)
        for step in hats:
            accent = 1.0 if step % 2 == 0 else 0.6
            mix.add(hat(0.028), start + step * STEP, 0.07 * accent, 0.25)
        for step in open_hats:
            mix.add(hat(0.12), start + step * STEP, 0.06, 0.25)
    for bar in (0, 8, 16):
        mix.add(cymbal(), bar * BAR, 0.12, -0.2)


def make_music(folder):
    mix = Mix()
    place_pads(mix)
    place_bass(mix)
    place_arpeggio(mix)
    place_melody(mix)
    place_drums(mix)
    # The saws leave a little DC; taking the mean out keeps the loop seamless.
    for buffer in (mix.left, mix.right):
        mean = sum(buffer) / LENGTH
        buffer[:] = array.array("d", (v - mean for v in buffer))
    # A soft limiter keeps the drums' peaks from ruling the level.
    peak = max(max(abs(v) for v in mix.left), max(abs(v) for v in mix.right))
    drive = 1.6 / peak
    ceiling = 0.84 / math.tanh(1.6)
    frames = []
    for l, r in zip(mix.left, mix.right):
        frames.append(math.tanh(l * drive) * ceiling)
        frames.append(math.tanh(r * drive) * ceiling)
    target = os.path.join(folder, "Inorganic substance.mp3")
    with tempfile.TemporaryDirectory() as scratch:
        pcm = os.path.join(scratch, "music.wav")
        write_wave(pcm, 2, frames)
        encoded = os.path.join(scratch, "music.mp3")
        subprocess.run(["lame", "--quiet", "-b", "128", "-q", "2", "--noreplaygain", pcm, encoded], check=True)
        temporary = target + ".part"
        with open(encoded, "rb") as source, open(temporary, "wb") as out:
            out.write(source.read())
        os.replace(temporary, target)


# ---------------------------------------------------------------- effects


def make_bomb():
    """A blast: a falling thump under a burst of darkening noise."""
    length = int(0.6 * RATE)
    noise = random.Random(5)
    out = []
    phase = 0.0
    low = 0.0
    for i in range(length):
        t = i / RATE
        phase += (38.0 + 90.0 * math.exp(-t / 0.06)) / RATE
        thump = math.sin(2.0 * math.pi * phase) * math.exp(-t / 0.16)
        cutoff = 300.0 + 5000.0 * math.exp(-t / 0.05)
        low += lowpass_coefficient(cutoff) * (noise.uniform(-1.0, 1.0) - low)
        burst = low * math.exp(-t / 0.13) * 1.6
        crackle = noise.uniform(-1.0, 1.0) * 0.25 * math.exp(-t / 0.02)
        out.append((thump + burst + crackle) * envelope(i, length, 0.0015 * RATE, 0.05 * RATE))
    return normalise(out, 0.8)


def make_select():
    """A short rising blip for the cursor."""
    length = int(0.08 * RATE)
    out = []
    phase = 0.0
    for i in range(length):
        t = i / RATE
        phase += (880.0 + 440.0 * min(1.0, t / 0.03)) / RATE
        tone = math.sin(2.0 * math.pi * phase) + 0.2 * math.sin(4.0 * math.pi * phase)
        out.append(tone * envelope(i, length, 0.003 * RATE, 0.04 * RATE))
    return normalise(out, 0.5)


def make_enter():
    """A two-note bell chime that confirms."""
    length = int(0.3 * RATE)
    second = int(0.07 * RATE)
    out = []
    for i in range(length):
        v = 0.0
        for start, f in ((0, frequency(81)), (second, frequency(88))):
            if i < start:
                continue
            t = (i - start) / RATE
            # A bell's partials are not whole multiples.
            bell = math.sin(2.0 * math.pi * f * t) + 0.35 * math.sin(2.0 * math.pi * f * 2.76 * t) * math.exp(-t / 0.04)
            v += bell * math.exp(-t / 0.09) * min(1.0, t / 0.002)
        out.append(v * envelope(i, length, 1, 0.03 * RATE))
    return normalise(out, 0.6)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets")
    os.makedirs(folder, exist_ok=True)
    write_wave(os.path.join(folder, "bomb.wav"), 1, make_bomb())
    write_wave(os.path.join(folder, "selSnd.wav"), 1, make_select())
    write_wave(os.path.join(folder, "entSnd.wav"), 1, make_enter())
    make_music(folder)


if __name__ == "__main__":
    main()
