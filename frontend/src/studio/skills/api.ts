import { invokeIfDesktop, type IfDesktopAnswer } from '../../shared/bridge/command_calls';
import type { SkillExecuteRequest } from '../../shared/bridge/commands/studio';

// The skill command inside the shell; outside it the client goes to the
// gateway itself.
export function executeSkillInShell(request: SkillExecuteRequest): Promise<IfDesktopAnswer<unknown>> {
  return invokeIfDesktop('execute_skill', { request });
}
