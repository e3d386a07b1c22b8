"""What the title menu shows: the block title, and the chosen item's name
in block letters, read cell by cell from a screenshot."""
import os
import re

from game_window import MENU_SCENE

TITLE_BAND = (50, 140, 750, 250)
NAME_BAND = (150, 430, 650, 510)
# The camera's intro ends at this frame.
CAMERA_SETTLED = 121
MOVE_GUARD = 30  # frames between two accepted moves

# The camera at 50 units with a 45 degree view: 14.485 pixels per unit at
# the name. Name cells are 0.75 units apart, column 21 at the middle, row 0
# at 10 units below the camera's height.
_UNIT = 300 / (50 * 0.41421356)
_CELL = 0.75 * _UNIT
_ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "game", "menu", "menu_bitmaps.cpp")


ITEM_ORDER = ["VS2P", "VSCP", "SURVIVAL", "ONLINE", "REPLAYS", "EXIT"]


def _item_labels():
    """The names' block letters as the game draws them, from its own source."""
    with open(_ART) as source:
        text = source.read()
    labels = {}
    for name, rows in re.findall(r"//\s*(\w+)\n((?:\s*\"[X.]{42}\",?\n){6})", text):
        labels[name] = [row == "X" for row in "".join(re.findall(r"\"([X.]{42})\"", rows))]
    assert list(labels) == ITEM_ORDER, labels.keys()
    return labels


ITEM_LABELS = _item_labels()


def lit_cells(picture):
    """For each of the name's 6 x 42 cells, whether its block is drawn there."""
    cells = []
    for row in range(6):
        y = round(300 + _UNIT * 10 + _CELL * row)
        for column in range(42):
            x = round(400 + _CELL * (column - 21))
            cells.append(picture.bright((x - 5, y - 5, x + 6, y + 6), 100) >= 6)
    return cells


def shown_item(picture):
    """The item whose name matches the picture best, and the share of cells
    that match (1.0 for a perfect picture)."""
    cells = lit_cells(picture)
    scores = {name: sum(a == b for a, b in zip(cells, label)) / len(cells) for name, label in ITEM_LABELS.items()}
    best = max(scores, key=scores.get)
    return best, scores[best]


def shows_item(name):
    """A screenshot test: the named item is the one shown."""
    def test(picture):
        best, share = shown_item(picture)
        return best == name and share >= 0.98
    return test


def title_settled(picture):
    """The block title and the item name where the camera comes to rest."""
    return picture.bright(TITLE_BAND, 100) > 400 and picture.bright(NAME_BAND, 100) > 100


def wait_for_title(game, label="title"):
    """Waits for the menu's camera to come to rest, then for the title on screen."""
    game.wait_scene(MENU_SCENE, CAMERA_SETTLED)
    return game.wait_for(label, title_settled, frames=120)


def choose(game, item):
    """Moves the menu's choice down to item, a move at a time, each seen on
    screen before the next: the menu refuses a move within MOVE_GUARD frames."""
    for name in ITEM_ORDER[1:ITEM_ORDER.index(item) + 1]:
        game.key("Down")
        game.wait_for(name.lower() + "-chosen", shows_item(name), frames=MOVE_GUARD * 3)
        game.wait_frames(MOVE_GUARD)
