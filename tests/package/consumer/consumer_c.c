/* Turns a 3 x 2 image a quarter turn clockwise through the C interface and
 * prints the result. */
#include <zrBlitterC.h>

#include <stdio.h>

int main(void)
{
    const Pixel16 src[] = {1, 2, 3, 4, 5, 6};
    Pixel16 dst[6] = {0};
    zrBlit(dst, src, 3, 2, ZR_ROT_90, -1, -1, 3, 2);
    for (int i = 0; i < 6; ++i)
        printf("%d ", dst[i]);
    printf("\n");
    return 0;
}
