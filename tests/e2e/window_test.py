#!/usr/bin/env python3
"""The game window at other sizes, on a desktop large enough for twice the
picture: the first window's size, the 800 x 600 picture filling a resized
window between black bars with the same content, text drawn at the window's
own pixels, and the size kept in config.ini for the next start."""
import os
import re
import unittest

import play_test
from game_window import WIDTH, HEIGHT, Game, Picture
from title_menu import CAMERA_SETTLED, MENU_SCENE, choose, shown_item, title_settled
from xvfb_display import Display

SCREEN = (2048, 1536)
# A paused match: nothing moves but the blinking "PAUSE", left out of comparisons.
LEFT_HALF = play_test.LEFT_HALF
SCORE_BOX = play_test.SCORE_BOX
PAUSE_BAND = play_test.PAUSE_BAND
CONTINUE_ITEM = play_test.CONTINUE_ITEM
# Mean difference per channel, 0..255, between the picture shrunk from a
# larger window and the one drawn at 800 x 600: lines and text drawn at the
# larger size differ from the small ones at their edges only.
SCALED_DIFFERENCE = 6.0
# A bar pixel brighter than this in any channel is not black.
BAR_LEVEL = 8


class Shot:
    """A screenshot of the whole window at its size."""

    def __init__(self, game, label):
        game.shots += 1
        self.path = os.path.join(game.shots_folder, f"{game.name}-{game.shots:02d}-{label}.png")
        game.run_tool(["import", "-display", game.display.name, "-window", game.window, self.path])
        ppm = game.run_tool(["convert", self.path, "-depth", "8", "ppm:-"]).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        self.width, self.height = int(header[1]), int(header[2])
        self.rgb = ppm[header.end():]
        self.game = game

    def box(self):
        """Where the picture lies: as large as fits at 4:3, centred."""
        scale = min(self.width / WIDTH, self.height / HEIGHT)
        width, height = int(WIDTH * scale), int(HEIGHT * scale)
        return (self.width - width) // 2, (self.height - height) // 2, width, height

    def bright_outside_picture(self):
        """Pixels of the bars that are not black."""
        left, top, width, height = self.box()
        count = 0
        for y in range(self.height):
            row = self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
            for x in range(self.width):
                if left <= x < left + width and top <= y < top + height:
                    continue
                if max(row[x * 3:x * 3 + 3]) > BAR_LEVEL:
                    count += 1
        return count

    def picture(self):
        """The picture alone, brought to 800 x 600 by averaging."""
        left, top, width, height = self.box()
        rgb = self.game.run_tool(["convert", self.path, "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                                  "-filter", "Box", "-resize", f"{WIDTH}x{HEIGHT}!", "-depth", "8", "rgb:-"]).stdout
        return Picture(rgb, self.path)

    def region(self, box, scale):
        """The rgb of a box of the 800 x 600 picture, at the window's pixels."""
        left, top, _, _ = self.box()
        x0, y0, x1, y1 = (round(v * scale) for v in box)
        return b"".join(self.rgb[((top + y) * self.width + left + x0) * 3:((top + y) * self.width + left + x1) * 3]
                        for y in range(y0, y1))


def window_size(game):
    geometry = game.run_tool(["xdotool", "getwindowgeometry", game.window]).stdout.decode()
    found = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    return int(found[1]), int(found[2])


def resize(game, width, height):
    """Resizes the window and waits until the game has drawn at the new size."""
    game.xdotool("windowsize", game.window, str(width), str(height))
    game.wait_until(lambda: window_size(game) == (width, height), f"the window at {width}x{height}")
    # The size reaches the game as an event; a few frames later it draws at it.
    game.wait_frames(5)


def mean_difference(a, b, skip):
    """Mean absolute difference per channel of two 800 x 600 pictures, the box skip left out."""
    left, top, right, bottom = skip
    total = 0
    counted = 0
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if left <= x < right and top <= y < bottom:
                continue
            i = (y * WIDTH + x) * 3
            total += abs(a.rgb[i] - b.rgb[i]) + abs(a.rgb[i + 1] - b.rgb[i + 1]) + abs(a.rgb[i + 2] - b.rgb[i + 2])
            counted += 3
    return total / counted


def doubled(picture, box):
    """A box of the 800 x 600 picture with every pixel made 2 x 2, as a
    stretched small picture would show it."""
    x0, y0, x1, y1 = box
    rows = []
    for y in range(y0, y1):
        row = b"".join(bytes(picture.pixel(x, y)) * 2 for x in range(x0, x1))
        rows += [row, row]
    return b"".join(rows)


class WindowTest(play_test.OwnDisplayTestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(play_test.ARTIFACTS, exist_ok=True)
        cls.display = Display(f"{SCREEN[0]}x{SCREEN[1]}x24").__enter__()

    def wait_for_shot(self, game, label, test, frames):
        """The first whole-window shot that passes test within frames."""
        game.read_trace()
        limit = game.drawn + frames
        while True:
            shot = Shot(game, label)
            if test(shot):
                return shot
            if game.drawn >= limit:
                self.fail(f"{label}: not seen within {frames} frames, last {shot.path}")
            os.remove(shot.path)
            game.shots -= 1
            game.wait_frames(1)

    def test_picture_fills_the_resized_window_between_black_bars(self):
        workdir = play_test.asset_workdir(self, "tovrenix-window-")
        game = self.start_game(workdir, "window")
        self.assertEqual(window_size(game), (1600, 1200), "the first window, on a desktop with room for twice 800 x 600")
        game.wait_scene(MENU_SCENE, CAMERA_SETTLED)
        title = self.wait_for_shot(game, "title-1600x1200", lambda s: title_settled(s.picture()), frames=120)
        self.assertEqual(shown_item(title.picture())[0], "VS2P", title.path)

        # A match, paused: a picture that holds still, with lines and text.
        resize(game, WIDTH, HEIGHT)
        choose(game, "SURVIVAL")
        game.key("space")
        game.wait_for("first-piece", lambda p: p.coloured(LEFT_HALF) > 30, frames=play_test.FIRST_PIECE_FRAMES)
        for _ in range(3):
            game.hold(["a"], 18)
            game.key("space")
            game.wait_frames(36)
        game.key("F2")
        small = game.wait_for("paused-800x600", lambda p: p.bright(CONTINUE_ITEM) > 50, frames=60)
        self.assertGreater(small.bright(SCORE_BOX, 100), 50, small.path)

        for width, height in [(1600, 1200), (1000, 600), (900, 1000)]:
            with self.subTest(size=f"{width}x{height}"):
                resize(game, width, height)
                shot = Shot(game, f"paused-{width}x{height}")
                self.assertEqual((shot.width, shot.height), (width, height))
                self.assertEqual(shot.bright_outside_picture(), 0, "bars that are not black in " + shot.path)
                difference = mean_difference(shot.picture(), small, PAUSE_BAND)
                print(f"{width}x{height}: mean difference {difference:.2f} from the 800x600 picture", flush=True)
                self.assertLess(difference, SCALED_DIFFERENCE, shot.path)
                if (width, height) == (1000, 600):
                    # The same scale as 800 x 600: the very same pixels.
                    self.assertEqual(difference, 0, shot.path)
                if (width, height) == (1600, 1200):
                    # Text rasterised at twice the size, not the small text stretched.
                    large = shot.region(SCORE_BOX, 2)
                    stretched = doubled(small, SCORE_BOX)
                    differing = sum(1 for i in range(0, len(large), 3) if large[i:i + 3] != stretched[i:i + 3])
                    self.assertGreater(differing, 200, "the score looks stretched in " + shot.path)

        game.key("Escape")
        self.assertEqual(game.wait_for_exit(), 0, game.messages)
        with open(os.path.join(workdir, "config.ini"), "rb") as config:
            self.assertIn(b"[WINDOW]\nWIDTH=900\nHEIGHT=1000\nMAXIMISED=0\n", config.read())

        again = self.start_game(workdir, "window-again")
        self.assertEqual(window_size(again), (900, 1000), "the remembered size wins over twice 800 x 600")
        again.key("Escape")
        self.assertEqual(again.wait_for_exit(), 0, again.messages)


if __name__ == "__main__":
    unittest.main()
