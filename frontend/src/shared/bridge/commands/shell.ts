// The shell's own commands.

export interface ShellCommands {
  // `preferred`: the identifier the page already keeps, offered when the shell has none.
  get_device_id: { args: { preferred?: string | null }; answer: string };
  open_debug_log: { args: Record<string, never>; answer: boolean };
}
