import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { StubCurl } from '../../test_support/stub_curl';
import { useChinese, useEnglish } from '../../test_support/translation';
import { judgePublishAnswer, publishFailureText } from './publish_answer';
import { publishSuccessText } from './publish_run';
import { fillPublishTemplate, NO_PLACEHOLDER_WARNING, type PublishPayload, unquotedPlaceholderError } from './publish_template';

const UNQUOTED_TEXT = 'cURL 配置中的变量占位符必须写在单引号内，例如 --data-raw \'{"publishData": {{publish_data}}}\'';

const PAYLOAD: PublishPayload = { platform: 'wechat', contentType: 'article', content: JSON.stringify({ articleContent: "it's {{platform}}" }) };
// Within single quotes an apostrophe closes the quote, is written escaped, and opens it again.
const quoted = (text: string) => text.replaceAll("'", "'\\''");
const PAYLOAD_JSON = quoted(JSON.stringify(PAYLOAD));

const SHIPPED_EXAMPLE = [
  "curl -X POST 'https://hooks.example/run' \\",
  "--header 'Authorization: Bearer {api_key}' \\",
  "--header 'Content-Type: application/json' \\",
  "--data-raw '{",
  '  "inputs": {',
  '    "publishData": {{publish_data}}',
  '  },',
  '  "response_mode": "blocking",',
  '  "user": "Tessellarium"',
  "}'",
].join('\n');

describe('fillPublishTemplate', () => {
  it.each([
    {
      label: 'the whole payload, a double-quoted placeholder becoming an object',
      template: `curl --data '{"a": "{{publish_data}}", "b": {{publish_data}}}'`,
      want: `curl --data '{"a": ${PAYLOAD_JSON}, "b": ${PAYLOAD_JSON}}'`,
    },
    {
      label: 'the separate fields as JSON strings, a placeholder inside inserted text left alone',
      template: `curl -d '{"p": "{{platform}}", "t": {{contentType}}, "c": {{content}}}'`,
      want: `curl -d '{"p": "wechat", "t": "article", "c": ${quoted(JSON.stringify(PAYLOAD.content))}}'`,
    },
    {
      label: 'placeholders inside a double-quoted word within a single-quoted span',
      template: `curl -d '"{{contentType}}"'`,
      want: `curl -d '"article"'`,
    },
  ])('fills $label', ({ template, want }) => {
    expect(fillPublishTemplate(template, PAYLOAD)).toEqual({ ok: true, command: want });
  });

  it('gives the data body\'s "inputs" the payload fields, as the shell passes them on', () => {
    const filled = fillPublishTemplate(SHIPPED_EXAMPLE, PAYLOAD);
    expect(filled.ok).toBe(true);
    const curl = new StubCurl();
    const args = curl.run('bash', filled.ok ? filled.command : '');
    curl.remove();
    expect(JSON.parse(args![args!.indexOf('--data-raw') + 1])).toEqual({
      inputs: { publishData: PAYLOAD, content: PAYLOAD.content, contentType: 'article', platform: 'wechat' },
      response_mode: 'blocking',
      user: 'Tessellarium',
    });
  });

  it('warns and keeps the command when the data body does not parse, without quoting the template', () => {
    const filled = fillPublishTemplate(`curl --data-raw '{"inputs": {{publish_data}}, "key": hook-secret}'`, PAYLOAD);
    expect(filled).toMatchObject({ ok: true, command: `curl --data-raw '{"inputs": ${PAYLOAD_JSON}, "key": hook-secret}'` });
    expect(filled.ok && filled.warning).toBe('尝试兼容 inputs 表单字段失败: SyntaxError');
  });

  it('sends a template with only {{platform}} unfilled, with a warning', () => {
    expect(fillPublishTemplate(`curl -d '{{platform}}'`, PAYLOAD)).toEqual({ ok: true, command: `curl -d '{{platform}}'`, warning: NO_PLACEHOLDER_WARNING });
  });

  it.each([
    { label: 'bare', template: 'curl -d {{publish_data}}' },
    { label: 'in double quotes', template: 'curl -d "{{content}}"' },
    { label: 'after a closed single-quoted span', template: `curl -d '{"a":1}'{{platform}}` },
    { label: 'behind an escaped apostrophe', template: `curl -d \\'{{contentType}}\\'` },
    { label: 'one of two outside', template: `curl -d '{{content}}' -H "X: {{platform}}"` },
    { label: 'an apostrophe inside double quotes opens nothing', template: `curl -d "'{{publish_data}}'"` },
    { label: "inside bash's $'…' quoting", template: `curl -d $'{"a": {{publish_data}}}'` },
    { label: "after an escaped apostrophe inside $'…'", template: `curl -d $'x\\'{{content}}'` },
  ])('refuses a placeholder $label', ({ template }) => {
    expect(fillPublishTemplate(template, PAYLOAD)).toEqual({ ok: false, error: UNQUOTED_TEXT });
  });
});

describe('a filled template in a real shell', () => {
  let curl: StubCurl;
  beforeAll(() => {
    curl = new StubCurl();
  });
  afterEach(() => expect(curl.markerExists()).toBe(false));
  afterAll(() => curl.remove());

  // Content from an AI answer, a trend item or a video title, trying every way out of its quotes.
  const hostileContents = (marker: string) => [
    `'; touch ${marker}; '`,
    `'\\''; touch ${marker} #`,
    `\\'; touch ${marker}; echo \\'`,
    `$(touch ${marker})`,
    `\`touch ${marker}\``,
    `}' ; touch ${marker} ; echo '{`,
    `"'"'"; touch ${marker}; "'"'"`,
    `\nEOF\ntouch ${marker}\nEOF\n`,
  ];

  it.each([
    { label: 'the whole payload', template: `curl -d '{{publish_data}}'` },
    { label: 'the shipped example, its body aligned', template: SHIPPED_EXAMPLE },
    { label: 'a double-quoted placeholder in single quotes', template: `curl -d '{"a": "{{publish_data}}"}'` },
    { label: 'the fields', template: `curl -X POST 'https://h.example/run' -H 'X: y' -d '{"c": {{content}}, "t": "{{contentType}}"}'` },
    { label: 'comments around the command', template: `# the hook\ncurl -d '{{publish_data}}' # it's sent\n\n# done` },
    { label: "a $'…' span without a backslash", template: `curl $'-s' -d '{{publish_data}}'` },
  ])('keeps hostile content inside its quotes: $label', ({ template }) => {
    for (const content of hostileContents(curl.marker)) {
      const filled = fillPublishTemplate(template, { ...PAYLOAD, content });
      expect(filled.ok).toBe(true);
      for (const shell of ['bash', 'sh'] as const) {
        const args = curl.run(shell, filled.ok ? filled.command : '');
        expect(args, `${shell}: ${content}`).not.toBeNull();
        expect(args!.some((arg) => arg.includes(JSON.stringify(content))), `${shell}: ${content}`).toBe(true);
      }
    }
  });

  it.each([
    { label: 'backquotes around a quoted placeholder', template: "curl -d `printf %s '{{publish_data}}'`" },
    { label: 'a here-document', template: `curl -d @- <<EOF\n'{{publish_data}}'\nEOF` },
    { label: 'a comment line whose apostrophe would open a quote', template: `curl https://h.example/run # it's\n-d {{publish_data}}\n# '` },
    { label: 'a command substitution', template: `curl -d "$(printf %s '{{publish_data}}')"` },
    { label: 'a parameter expansion', template: `curl -d "\${x:-'{{publish_data}}'}"` },
    { label: 'a second command after ;', template: `curl -d '{{publish_data}}'; echo sent` },
    { label: 'a second command on the next line', template: `curl -d '{{publish_data}}'\necho sent` },
    { label: 'a background job', template: `curl -d '{{publish_data}}' & wait` },
    { label: 'a pipe', template: `curl -d '{{publish_data}}' | sh` },
    { label: 'a redirection', template: `curl -d '{{publish_data}}' > sent.txt` },
    { label: 'a subshell', template: `(curl -d '{{publish_data}}')` },
    { label: 'a shell running the content', template: `sh -c 'curl -d {{publish_data}}'` },
    { label: 'eval', template: `eval 'curl -d {{publish_data}}'` },
    { label: "a $'…' span that sh and bash end apart", template: `curl $'\\'' -d '{{publish_data}}'` },
    { label: 'an unclosed quote', template: `curl -d '{{publish_data}}` },
    { label: 'a line ending in a backslash', template: `curl -d '{{publish_data}}' \\` },
  ])('refuses $label', ({ template }) => {
    expect(fillPublishTemplate(template, PAYLOAD)).toEqual({ ok: false, error: UNQUOTED_TEXT });
  });

});

describe('judgePublishAnswer', () => {
  it.each([
    { label: '500 with a detail', status: 500, body: '{"detail":"bad key"}', want: { ok: false, message: 'bad key' } },
    { label: '502 without JSON', status: 502, body: '<html>', want: { ok: false, message: 'Publish request failed' } },
    { label: '200 success with a code', status: 200, body: '{"status":"success","data":{"code":1}}', want: { ok: false, message: '{"code":1}' } },
    { label: '200 success with a status other than 200', status: 200, body: '{"status":"success","data":{"status":"x"}}', want: { ok: false, message: '{"status":"x"}' } },
    { label: '200 success with message success', status: 200, body: '{"status":"success","data":{"message":"success","code":1}}', want: { ok: true } },
    { label: '200 success with data status 200', status: 200, body: '{"status":"success","data":{"status":200}}', want: { ok: true } },
    { label: '200 with another status word', status: 200, body: '{"status":"queued","data":{"code":5}}', want: { ok: true } },
    { label: '200 error with a detail', status: 200, body: '{"status":"ERROR","detail":"curl exited 6"}', want: { ok: false, message: 'curl exited 6' } },
    { label: '200 failed with a message', status: 200, body: '{"status":" Failed ","message":"timeout"}', want: { ok: false, message: 'timeout' } },
    { label: '200 failure without reasons', status: 200, body: '{"status":"failure"}', want: { ok: false, message: '{"status":"failure"}' } },
    { label: '200 fail', status: 200, body: '{"status":"fail","detail":"x"}', want: { ok: false, message: 'x' } },
    {
      label: '422 with a validation list gives its first message',
      status: 422,
      body: '{"detail":[{"loc":["body","curl_command"],"msg":"field required","type":"missing"},{"msg":"second"}]}',
      want: { ok: false, message: 'field required' },
    },
    { label: '400 with an object detail', status: 400, body: '{"detail":{"message":"bad hook"}}', want: { ok: false, message: 'bad hook' } },
  ])('$label', ({ status, body, want }) => {
    expect(judgePublishAnswer(status, body)).toMatchObject(want);
  });

  it('fails a 200 answer that is not JSON with the parser message', () => {
    const verdict = judgePublishAnswer(200, 'ok');
    expect(verdict.ok).toBe(false);
    expect(verdict.ok ? '' : verdict.message).toMatch(/JSON/);
  });
});

describe('publishFailureText', () => {
  it.each([
    { error: new Error('x'.repeat(150)), want: `发布失败: ${'x'.repeat(100)}...` },
    { error: new Error(`${'x'.repeat(99)}😀 and more`), want: `发布失败: ${'x'.repeat(99)}...` },
    { error: new Error('tool_failed: publish asset is empty'), want: '发布失败: tool_failed: publish asset is empty' },
    { error: 'thrown text', want: '发布失败: 请检查网络或配置后重试' },
  ])('$want', ({ error, want }) => {
    expect(publishFailureText(error)).toBe(want);
  });

  it('words the refused template whole', () => {
    expect(publishFailureText(new Error(unquotedPlaceholderError()))).toBe(`发布失败: ${UNQUOTED_TEXT}`);
  });
});

describe('the publish toasts, Chinese in both languages', () => {
  beforeAll(useEnglish);
  afterAll(useChinese);

  const refusal = () => {
    const verdict = judgePublishAnswer(500, '<html>');
    return verdict.ok ? '' : verdict.message;
  };
  it.each([
    { text: () => publishSuccessText(2), want: '已上传 2 个资源到 R2，并成功推送！' },
    { text: () => publishSuccessText(0), want: '已成功推送到自动化流！' },
    { text: () => publishFailureText(new Error('busy')), want: '发布失败: busy' },
    { text: () => publishFailureText('thrown text'), want: '发布失败: 请检查网络或配置后重试' },
    { text: () => publishFailureText(new Error('tool_failed: publish asset is empty')), want: '发布失败: tool_failed: publish asset is empty' },
    { text: () => publishFailureText(new Error(unquotedPlaceholderError())), want: `发布失败: ${UNQUOTED_TEXT}` },
    { text: refusal, want: 'Publish request failed' },
  ])('$want', ({ text, want }) => {
    expect(text()).toBe(want);
  });
});
