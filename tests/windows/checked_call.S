# CheckedCall (declared in checked_call.h): one call as the 32-bit editor makes it, recording
# the stack pointer and the callee-saved registers around it. GNU as, AT&T syntax, i686 Windows
# (C names carry a leading underscore).

    .text
    .globl _CheckedCall
_CheckedCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    # Arguments: 8(%ebp) fn, 12 args, 16 count, 20 offset, 24 record.
    # ESP at the call = ((ESP - argument bytes - 16) rounded down to 16) + offset: below
    # everything this frame holds, at the offset asked for.
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    movl %esp, %edx
    subl %eax, %edx
    subl $16, %edx
    andl $-16, %edx
    addl 20(%ebp), %edx
    addl %eax, %edx
    movl %edx, %esp
    movl 12(%ebp), %esi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl 24(%ebp), %edx
    movl %esp, 0(%edx)
    movl %ebp, saved_ebp
    movl %edx, saved_record
    movl 8(%ebp), %eax
    movl $0xB0B0B0B1, %ebx
    movl $0xB0B0B0B2, %esi
    movl $0xB0B0B0B3, %edi
    movl $0xB0B0B0B4, %ebp
    xorl %ecx, %ecx
    xorl %edx, %edx
    call *%eax
    # EAX holds the result: record with ECX only.
    movl saved_record, %ecx
    movl %esp, 4(%ecx)
    movl %ebx, 8(%ecx)
    movl %esi, 12(%ecx)
    movl %edi, 16(%ecx)
    movl %ebp, 20(%ecx)
    movl saved_ebp, %ebp
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .bss
    .balign 4
saved_ebp:
    .space 4
saved_record:
    .space 4
