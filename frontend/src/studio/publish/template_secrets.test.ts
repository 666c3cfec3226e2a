import { describe, expect, it } from 'vitest';
import { judgePublishAnswer } from './publish_answer';
import { maskTemplateSecrets, templateSecrets } from './template_secrets';

describe('the template secrets', () => {
  const template = [
    "curl -X POST 'https://hooks.example/run?key=hook-secret-1&mode=x' \\",
    "--header 'Authorization: Bearer AK-abcdef' \\",
    '-H "X-Token: tok-12345" \\',
    "--header 'Content-Type: application/json' \\",
    "--data-raw '{{publish_data}}'",
  ].join('\n');

  it('are the header values and URL query values, and are masked wherever they are echoed', () => {
    const secrets = templateSecrets(template);
    expect(secrets).toEqual(expect.arrayContaining(['hook-secret-1', 'Bearer AK-abcdef', 'AK-abcdef', 'tok-12345']));
    expect(secrets).not.toContain('application/json');
    const echo = `{"status":"error","detail":"curl 'https://hooks.example/run?key=hook-secret-1' -H 'Authorization: Bearer AK-abcdef' failed; token tok-12345"}`;
    const masked = maskTemplateSecrets(echo, secrets);
    expect(masked).toBe(`{"status":"error","detail":"curl 'https://hooks.example/run?key=***' -H 'Authorization: ***' failed; token ***"}`);
    expect(judgePublishAnswer(200, masked)).toEqual({ ok: false, message: "curl 'https://hooks.example/run?key=***' -H 'Authorization: ***' failed; token ***" });
  });

  // Regression: keys in the URL's path, the JSON body, -u and -b were echoed back unmasked.
  it.each([
    { label: 'a key in the URL path', template: `curl https://hooks.example/bot7734:AAHk9xQ/send -d '{{publish_data}}'`, key: 'bot7734:AAHk9xQ' },
    { label: 'a long path segment', template: `curl 'https://hooks.example/services/xoxbCredentialForHooks' -d '{{publish_data}}'`, key: 'xoxbCredentialForHooks' },
    { label: 'a key in the JSON body', template: `curl -d '{"api_key": "sk-body-991", "data": {{publish_data}}}'`, key: 'sk-body-991' },
    { label: 'a nested body key', template: `curl --data-raw '{"auth": {"token": "nested-tok-5"}, "d": "{{publish_data}}"}'`, key: 'nested-tok-5' },
    { label: '-u user:key', template: `curl -u 'bot:pass-word-77' -d '{{publish_data}}'`, key: 'pass-word-77' },
    { label: 'an attached -u', template: `curl -ubot:pass-word-78 -d '{{publish_data}}'`, key: 'pass-word-78' },
    { label: '-b cookies', template: `curl -b 'session=cookie-val-1; theme=dark' -d '{{publish_data}}'`, key: 'cookie-val-1' },
    { label: 'a --cookie', template: `curl --cookie "sid=cookie-val-2" -d '{{publish_data}}'`, key: 'cookie-val-2' },
    { label: 'a password in the URL', template: `curl https://bot:url-pass-3@hooks.example/run -d '{{publish_data}}'`, key: 'url-pass-3' },
  ])('masks $label', ({ template, key }) => {
    const echo = JSON.stringify({ status: 'error', detail: `rejected ${key}` });
    const masked = maskTemplateSecrets(echo, templateSecrets(template));
    expect(masked).not.toContain(key);
    expect(judgePublishAnswer(200, masked)).toEqual({ ok: false, message: 'rejected ***' });
  });

  it('keeps the names of paths and bodies readable', () => {
    const secrets = templateSecrets(`curl https://hooks.example/v1/workflows/run -d '{"user": "Tessellarium", "mode": "blocking", "data": {{publish_data}}}'`);
    expect(secrets).toEqual([]);
  });
});
