/* The example firmware's reset code: the board set up, then main, whose
 * status QEMU exits with. A firmware on a real board would stay in main. */
#include "board.h"

int main(void);

void resetHandler(void)
{
    prepareBoard();
    boardExit(main());
}
