"""Picture expectations: "at most N pixels differ by more than L levels", and the difference
picture that shows where."""

from dataclasses import dataclass

from PIL import Image, ImageChops, ImageFilter, ImageOps

# Difference pictures: the actual frame faded to grey, pixels beyond the tolerance in red and
# those that differ within it in yellow. A pale red halo around the red ones finds a single
# pixel in a picture shown smaller than its size.
_BEYOND = (255, 0, 0)
_HALO = (255, 150, 150)
_WITHIN = (255, 200, 0)
_HALO_SIZE = 9


@dataclass
class PictureComparison:
    passed: bool
    differing: int  # pixels differing by more than the levels tolerated
    largest: int  # the largest difference of a channel, in levels
    explanation: str
    diff: Image.Image | None = None


def load_rgb(path):
    """A picture as RGB (harrowSim's 32-bit BMP snapshots carry an alpha that is not drawn)."""
    with Image.open(path) as picture:
        return picture.convert("RGB")


def compare(expected, actual, pixels, levels):
    """Compares two RGB pictures; the difference picture is made only for a failure."""
    if expected.size != actual.size:
        return PictureComparison(
            False, actual.size[0] * actual.size[1], 255,
            f"the frame is {actual.size[0]}x{actual.size[1]}, the expected picture "
            f"{expected.size[0]}x{expected.size[1]}")
    red, green, blue = ImageChops.difference(expected, actual).split()
    largest_channel = ImageChops.lighter(ImageChops.lighter(red, green), blue)
    histogram = largest_channel.histogram()
    differing = sum(histogram[levels + 1:])
    largest = max((level for level, count in enumerate(histogram) if count), default=0)
    passed = differing <= pixels
    explanation = "" if passed else (
        f"{differing} pixels differ by more than {levels} levels (at most {pixels} may; "
        f"the largest difference is {largest} levels)")
    diff = None if passed else difference_picture(actual, largest_channel, levels)
    return PictureComparison(passed, differing, largest, explanation, diff)


def difference_picture(actual, largest_channel, levels):
    beyond = largest_channel.point(lambda value: 255 if value > levels else 0)
    within = largest_channel.point(lambda value: 255 if 0 < value <= levels else 0)
    faded = ImageOps.grayscale(actual).point(lambda value: 96 + value * 3 // 8).convert("RGB")
    faded.paste(_HALO, mask=beyond.filter(ImageFilter.MaxFilter(_HALO_SIZE)))
    faded.paste(_WITHIN, mask=within)
    faded.paste(_BEYOND, mask=beyond)
    return faded
