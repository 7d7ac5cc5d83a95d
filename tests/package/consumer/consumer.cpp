// Turns a 3 x 2 image a quarter turn clockwise and prints the result.
#include <zrBlitter.h>

#include <cstdio>

int main()
{
    const Pixel16 src[] = {1, 2, 3, 4, 5, 6};
    Pixel16 dst[6] = {};
    zrBlitter::blit(dst, src, 3, 2, zrBlitter::ROT_90, -1, -1, 3, 2);
    for (Pixel16 p : dst)
        std::printf("%d ", p);
    std::printf("\n");
    return 0;
}
